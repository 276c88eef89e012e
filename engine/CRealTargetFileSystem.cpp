/*
 * Opens and makes folders on the disk and moves files into them. A Folder is an index into
 * m_records; its handle may be closed to save descriptors, and Handle opens it again through its
 * parents, accepting it only if it is still the same folder. A move is either done when Move
 * returns or left as an unsettled copy in m_waiting. SettleWaiting turns those copies into results
 * in m_settled, and Settle hands these over in the order of the moves, which CMoveBatch relies on
 * to match them to its entries.
 */
#include "engine/CRealTargetFileSystem.h"

#include "engine/VolumeNameRule.h"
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
// A batch of moves across volumes is settled at this many bytes or songs:
// enough that two flushes of the volume serve many songs, few enough that
// the log keeps moving on a slow stick. Each waiting move holds four
// descriptors; the batch takes at most as many as the open folders may (a
// quarter of what the process may hold).
constexpr std::uint64_t kMostWaitingBytes = 64u << 20;
constexpr std::size_t kMostWaitingSongs = 128;
constexpr std::size_t kFewestWaitingSongs = 8;
constexpr std::size_t kDescriptorsPerWaitingSong = 4;

std::error_code FolderReplaced() {
    return std::make_error_code(std::errc::no_such_file_or_directory);
}

} // namespace

// With a limit of 1024 files, 256 folders may stay open and 256 / 4 = 64 songs may wait. With a
// limit of 40, the lower bounds apply: 16 folders and 8 songs. m_maxWaiting is computed from
// m_maxOpen, which must therefore be initialised before it.
CRealTargetFileSystem::CRealTargetFileSystem(bool settleLater)
    : m_maxOpen(
          std::clamp(platform::RaiseOpenFileLimit() / 4, kFewestOpenFolders, kMostOpenFolders)),
      m_settleLater(settleLater), m_maxWaiting(std::clamp(m_maxOpen / kDescriptorsPerWaitingSong,
                                                          kFewestWaitingSongs, kMostWaitingSongs)) {
}

CTargetFileSystem::Folder CRealTargetFileSystem::Add(Record record) {
    // Read before the record is moved from. A folder that this run has just made can't hold copies
    // left by an earlier one, so only folders that existed are searched for them.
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
    // splice moves the list node itself, so the iterator in lastUse stays valid. The folder must
    // be open, since only then does lastUse point into m_open.
    m_open.splice(m_open.begin(), m_open, m_records[folder].lastUse);
}

void CRealTargetFileSystem::CloseLeastRecentlyUsed() {
    while (m_open.size() > m_maxOpen) {
        Record& oldest = m_records[m_open.back()];
        // The identity must be noted while the handle is open: Handle refuses to reopen a folder
        // whose identity is unknown.
        if (!oldest.identity) {
            oldest.identity = oldest.handle.Identity();
        }
        oldest.handle = platform::CFolder();
        m_open.pop_back();
    }
}

// The pointer is good only until the next Add or Handle, which may grow m_records or close this
// very folder. On null, ec says why.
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
        // A closed parent is reopened the same way, up to the target if need be. It then stands
        // first in m_open, so it isn't the one closed before it is used here.
        const platform::CFolder* parentHandle = Handle(parent, ec);
        if (parentHandle == nullptr) {
            return nullptr;
        }
        ec = parentHandle->OpenChild(m_records[folder].name, false, created, reopened);
    }
    // Another folder may have taken the name since this one was closed; going on would put files
    // where nobody checked.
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
    // A record without a parent holds the whole path as its name; Handle and PathOf count on that.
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
    // Add may move the records or close the parent, so parentHandle must not be used after it.
    child = Add(std::move(record));
    return {};
}

std::optional<platform::FileIdentity> CRealTargetFileSystem::FolderIdentity(Folder folder) {
    Record& record = m_records[folder];
    // Asked once and then kept. It stays empty when the folder can't be opened, and Place then
    // doesn't take a file to be in place already.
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
    // The parent's traits may be unknown themselves; the volume is then asked below.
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
        // The default traits are returned but not stored, so the next call asks again.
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
    // For target "/m" and the records "Rock" and "Live" this gives "/m/Rock/Live".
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
    return Move(source, folder, name, m_settleLater);
}

std::error_code CRealTargetFileSystem::MoveCompanionInto(const platform::NativeText& source,
                                                         Folder folder,
                                                         const platform::NativeText& name) {
    // A companion never waits, so it adds no result to those that Settle returns.
    return Move(source, folder, name, false);
}

std::error_code CRealTargetFileSystem::Move(const platform::NativeText& source, Folder folder,
                                            const platform::NativeText& name, bool mayWait) {
    std::error_code ec;
    // Cleared first, so that a move that fails or waits does not show the stamp or fingerprint of
    // the one before.
    m_lastPlaced.reset();
    m_lastFingerprint.reset();
    // Whether the name is free depends on how the waiting move to it ends, so that must be known
    // first. Its result is kept in m_settled for the next Settle.
    if (Waits(folder, name)) {
        SettleWaiting();
    }
    // FolderTraits may open folders itself, so it comes before the handle is fetched.
    const platform::VolumeTraits volume = FolderTraits(folder);
    const platform::CFolder* handle = Handle(folder, ec);
    if (handle == nullptr) {
        return ec;
    }
    platform::FileStamp placed;
    std::unique_ptr<platform::CUnsettledCopy> copy;
    ec = handle->MoveInto(source, name, &placed, &m_lastFingerprint, &volume,
                          mayWait ? &copy : nullptr);
    if (!ec && copy) {
        // The size is read before the copy is moved away. The success returned here is
        // provisional: the real outcome comes from Settle.
        m_waitingBytes += copy->Size();
        m_waiting.push_back({{std::move(copy), folder}, CaseKey(name)});
        return {};
    }
    if (!ec && placed.kind == platform::EntryKind::RegularFile) {
        m_lastPlaced = placed;
    }
    return ec;
}

bool CRealTargetFileSystem::Waits(Folder folder, const platform::NativeText& name) const {
    if (m_waiting.empty()) {
        return false;
    }
    // Case is ignored on every volume. Where "a.mp3" and "A.mp3" are two files, the only effect is
    // that the batch is settled sooner.
    const std::wstring key = CaseKey(name);
    return std::any_of(m_waiting.begin(), m_waiting.end(), [&](const WaitingMove& move) {
        return move.copy.folder == folder && move.caseKey == key;
    });
}

bool CRealTargetFileSystem::ShouldSettle() const {
    // Two waiting copies of 25 MiB stay below the 64 MiB limit and a third reaches it; one copy of
    // 64 MiB or more reaches it alone.
    return m_waiting.size() >= m_maxWaiting || m_waitingBytes >= kMostWaitingBytes;
}

void CRealTargetFileSystem::SettleWaiting() {
    std::vector<platform::CUnsettledCopy::Waiting> copies;
    copies.reserve(m_waiting.size());
    for (WaitingMove& move : m_waiting) {
        copies.push_back(std::move(move.copy));
    }
    m_waiting.clear();
    m_waitingBytes = 0;
    for (SettledMove& settled : platform::CUnsettledCopy::SettleAll(std::move(copies))) {
        // Appended, since results of a batch that Move settled early may still be there; the order
        // of the moves is kept.
        m_settled.push_back(std::move(settled));
    }
}

std::vector<CTargetFileSystem::SettledMove> CRealTargetFileSystem::Settle() {
    SettleWaiting();
    // The exchange leaves the list empty, so each outcome is handed over once.
    return std::exchange(m_settled, {});
}
