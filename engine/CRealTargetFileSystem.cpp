#include "engine/CRealTargetFileSystem.h"

#include <chrono>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Enough for the folders a run writes into one after another; far below any
// limit on open files.
constexpr std::size_t kMaxOpenFolders = 64;

// A copy that nobody holds and whose data has not changed for this long was
// left by a run that was killed.
constexpr std::chrono::minutes kStaleCopyAge(10);

std::error_code FolderReplaced() {
    return std::make_error_code(std::errc::no_such_file_or_directory);
}

} // namespace

void CRealTargetFileSystem::CleanIfOld(const platform::CFolder& handle, bool created) {
    if (!created) {
        handle.RemoveStaleCopies(kStaleCopyAge);
    }
}

CTargetFileSystem::Folder CRealTargetFileSystem::Add(Record record) {
    record.lastUse = ++m_clock;
    m_records.push_back(std::move(record));
    ++m_openCount;
    CloseLeastRecentlyUsed();
    return m_records.size() - 1;
}

void CRealTargetFileSystem::CloseLeastRecentlyUsed() {
    if (m_openCount <= kMaxOpenFolders) {
        return;
    }
    Record* oldest = nullptr;
    for (Record& record : m_records) {
        if (record.handle.IsOpen() && (oldest == nullptr || record.lastUse < oldest->lastUse)) {
            oldest = &record;
        }
    }
    if (oldest != nullptr) {
        oldest->handle = platform::CFolder();
        --m_openCount;
    }
}

const platform::CFolder* CRealTargetFileSystem::Handle(Folder folder, std::error_code& ec) {
    Record& record = m_records[folder];
    record.lastUse = ++m_clock;
    if (record.handle.IsOpen()) {
        return &record.handle;
    }
    platform::CFolder reopened;
    bool created = false;
    if (record.parent == Record::kNoParent) {
        ec = reopened.Open(fs::path(record.name), false, created);
    } else {
        const platform::CFolder* parent = Handle(record.parent, ec);
        if (parent == nullptr) {
            return nullptr;
        }
        ec = parent->OpenChild(record.name, false, created, reopened);
    }
    if (!ec && reopened.Identity() != record.identity) {
        ec = FolderReplaced();
    }
    if (ec) {
        return nullptr;
    }
    m_records[folder].handle = std::move(reopened);
    ++m_openCount;
    CloseLeastRecentlyUsed();
    return &m_records[folder].handle;
}

std::error_code CRealTargetFileSystem::OpenTarget(const fs::path& target, Folder& folder) {
    Record record;
    bool created = false;
    if (auto ec = record.handle.Open(target, true, created)) {
        return ec;
    }
    const auto identity = record.handle.Identity();
    if (!identity) {
        return FolderReplaced();
    }
    CleanIfOld(record.handle, created);
    record.name = target.native();
    record.identity = *identity;
    folder = Add(std::move(record));
    return {};
}

std::error_code CRealTargetFileSystem::OpenChild(Folder parent, const platform::NativeText& name,
                                                 Folder& child) {
    std::error_code ec;
    const platform::CFolder* parentHandle = Handle(parent, ec);
    if (parentHandle == nullptr) {
        return ec;
    }
    Record record;
    bool created = false;
    if ((ec = parentHandle->OpenChild(name, true, created, record.handle))) {
        return ec;
    }
    const auto identity = record.handle.Identity();
    if (!identity) {
        return FolderReplaced();
    }
    CleanIfOld(record.handle, created);
    record.parent = parent;
    record.name = name;
    record.identity = *identity;
    child = Add(std::move(record));
    return {};
}

std::optional<platform::FileIdentity> CRealTargetFileSystem::FolderIdentity(Folder folder) {
    return m_records[folder].identity;
}

std::optional<platform::EntryInfo> CRealTargetFileSystem::InspectSource(const fs::path& source) {
    return platform::InspectEntry(source);
}

std::optional<platform::FileIdentity>
CRealTargetFileSystem::SourceFolderIdentity(const fs::path& source) {
    const auto info = platform::InspectTarget(source.parent_path());
    if (!info) {
        return std::nullopt;
    }
    return info->identity;
}

std::error_code CRealTargetFileSystem::MoveInto(const fs::path& source, Folder folder,
                                                const platform::NativeText& name) {
    std::error_code ec;
    const platform::CFolder* handle = Handle(folder, ec);
    if (handle == nullptr) {
        return ec;
    }
    return handle->MoveInto(source, name);
}
