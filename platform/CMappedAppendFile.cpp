#include "platform/CMappedAppendFile.h"

#include <cstring>

namespace platform {

CMappedAppendFile::~CMappedAppendFile() {
    Close();
}

bool CMappedAppendFile::IsOpen() const {
    return m_handle != -1;
}

std::error_code CMappedAppendFile::OpenAt(const std::filesystem::path& path,
                                          std::uint64_t usedLength) {
    if (auto ec = Open(path)) {
        return ec;
    }
    if (auto ec = StartAt(usedLength)) {
        Close();
        return ec;
    }
    return {};
}

// A record is a copy into the mapped view: it is in the system's cache at
// once, so it outlives a killed process without a system call of its own.
bool CMappedAppendFile::Append(std::string_view bytes) {
    if (!IsOpen()) {
        return false;
    }
    if (m_used + bytes.size() > m_mapped && !Grow(m_used + bytes.size())) {
        return false;
    }
    std::memcpy(m_view + m_used, bytes.data(), bytes.size());
    m_used += bytes.size();
    return true;
}

} // namespace platform
