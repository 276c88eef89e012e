#include "engine/CRealTargetFileSystem.h"

#include "platform/FolderSearch.h"

#include <algorithm>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Folders are kept open up to a quarter of what the process may hold, and
// never more than this: a run writes into many folders by turns, and each
// one entered again costs a walk from its parent.
constexpr std::size_t kMostOpenFolders = 4096;
constexpr std::size_t kFewestOpenFolders = 16;

std::error_code FolderReplaced() {
    return std::make_error_code(std::errc::no_such_file_or_directory);
}

} // namespace

CRealTargetFileSystem::CRealTargetFileSystem()
    : m_maxOpen(
          std::clamp(platform::RaiseOpenFileLimit() / 4, kFewestOpenFolders, kMostOpenFolders)) {}

CTargetFileSystem::Folder CRealTargetFileSystem::Add(Record record) {
    const bool existed = !record.made;
    m_records.push_back(std::move(record));
    const Folder folder = m_records.size() - 1;
    m_open.push_front(folder);
    m_records[folder].lastUse = m_open.begin();
    if (existed) {
        m_records[folder].handle.RemoveAbandonedCopies();
    }
    CloseLeastRecentlyUsed();
    return folder;
}

void CRealTargetFileSystem::MarkUsed(Folder folder) {
    m_open.splice(m_open.begin(), m_open, m_records[folder].lastUse);
}

void CRealTargetFileSystem::CloseLeastRecentlyUsed() {
    while (m_open.size() > m_maxOpen) {
        Record& oldest = m_records[m_open.back()];
        if (!oldest.identity) {
            oldest.identity = oldest.handle.Identity();
        }
        oldest.handle = platform::CFolder();
        m_open.pop_back();
    }
}

const platform::CFolder* CRealTargetFileSystem::Handle(Folder folder, std::error_code& ec) {
    if (m_records[folder].handle.IsOpen()) {
        MarkUsed(folder);
        return &m_records[folder].handle;
    }
    platform::CFolder reopened;
    bool created = false;
    const std::size_t parent = m_records[folder].parent;
    if (parent == Record::kNoParent) {
        ec = reopened.Open(fs::path(m_records[folder].name), false, created);
    } else {
        const platform::CFolder* parentHandle = Handle(parent, ec);
        if (parentHandle == nullptr) {
            return nullptr;
        }
        ec = parentHandle->OpenChild(m_records[folder].name, false, created, reopened);
    }
    if (!ec && (!m_records[folder].identity || reopened.Identity() != m_records[folder].identity)) {
        ec = FolderReplaced();
    }
    if (ec) {
        return nullptr;
    }
    Record& record = m_records[folder];
    record.handle = std::move(reopened);
    m_open.push_front(folder);
    record.lastUse = m_open.begin();
    CloseLeastRecentlyUsed();
    return &m_records[folder].handle;
}

std::error_code CRealTargetFileSystem::OpenTarget(const fs::path& target, Folder& folder) {
    Record record;
    if (auto ec = record.handle.Open(target, true, record.made)) {
        return ec;
    }
    record.name = target.native();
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
    if ((ec = parentHandle->OpenChild(name, true, record.made, record.handle,
                                      m_records[parent].made))) {
        return ec;
    }
    record.parent = parent;
    record.name = name;
    child = Add(std::move(record));
    return {};
}

std::optional<platform::FileIdentity> CRealTargetFileSystem::FolderIdentity(Folder folder) {
    Record& record = m_records[folder];
    if (!record.identity) {
        std::error_code ec;
        if (const platform::CFolder* handle = Handle(folder, ec)) {
            m_records[folder].identity = handle->Identity();
        }
    }
    return m_records[folder].identity;
}

platform::VolumeTraits CRealTargetFileSystem::FolderTraits(Folder folder) {
    // Records are never added while a handle is found, so the reference holds.
    Record& record = m_records[folder];
    if (!record.traits && record.made && record.parent != Record::kNoParent) {
        // A folder this run has made lies on its parent's volume; asking the
        // volume again costs two requests, a round trip each on a share.
        record.traits = m_records[record.parent].traits;
    }
    if (record.traits) {
        return *record.traits;
    }
    std::error_code ec;
    const platform::CFolder* handle = Handle(folder, ec);
    if (handle == nullptr) {
        return platform::VolumeTraits();
    }
    record.traits = platform::TraitsOfHandle(handle->Handle());
    return *record.traits;
}

fs::path CRealTargetFileSystem::PathOf(Folder folder) const {
    const Record& record = m_records[folder];
    if (record.parent == Record::kNoParent) {
        return fs::path(record.name);
    }
    return PathOf(record.parent) / record.name;
}

std::vector<platform::NativeText> CRealTargetFileSystem::ListNames(Folder folder) {
    std::error_code ec;
    std::vector<platform::NativeText> names;
    for (platform::FolderEntry& entry : platform::ListFolder(PathOf(folder), ec)) {
        names.push_back(std::move(entry.name));
    }
    return names;
}

std::optional<platform::EntryInfo>
CRealTargetFileSystem::InspectSource(const platform::NativeText& source) {
    return platform::InspectEntry(fs::path(source));
}

std::optional<platform::FileIdentity>
CRealTargetFileSystem::SourceFolderIdentity(const platform::NativeText& source) {
    const auto info = platform::InspectTarget(fs::path(source).parent_path());
    if (!info) {
        return std::nullopt;
    }
    return info->identity;
}

std::error_code CRealTargetFileSystem::MoveInto(const platform::NativeText& source, Folder folder,
                                                const platform::NativeText& name) {
    std::error_code ec;
    m_lastPlaced.reset();
    m_lastFingerprint.reset();
    const bool renameKeepsStamp = !FolderTraits(folder).renameSetsTime;
    const platform::CFolder* handle = Handle(folder, ec);
    if (handle == nullptr) {
        return ec;
    }
    platform::FileStamp placed;
    ec = handle->MoveInto(source, name, &placed, &m_lastFingerprint, renameKeepsStamp);
    if (!ec && placed.kind == platform::EntryKind::RegularFile) {
        m_lastPlaced = placed;
    }
    return ec;
}
