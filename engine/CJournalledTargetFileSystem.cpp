#include "engine/CJournalledTargetFileSystem.h"

#include "engine/CPendingMoves.h"
#include "engine/CRunJournal.h"
#include "engine/FileContent.h"
#include "platform/FileStamp.h"

#include <utility>

namespace fs = std::filesystem;

namespace {

using NativeChar = platform::NativeText::value_type;

platform::NativeText Join(const platform::NativeText& folder, const platform::NativeText& name) {
    platform::NativeText path = folder;
    if (!path.empty() && path.back() != NativeChar('/') &&
        path.back() != fs::path::preferred_separator) {
        path.push_back(fs::path::preferred_separator);
    }
    path += name;
    return path;
}

std::error_code JournalFailed() {
    return std::make_error_code(std::errc::no_space_on_device);
}

} // namespace

CJournalledTargetFileSystem::CJournalledTargetFileSystem(CTargetFileSystem& inner,
                                                         CRunJournal& journal,
                                                         CPendingMoves* pending)
    : m_inner(inner), m_journal(journal), m_pending(pending) {}

const platform::NativeText& CJournalledTargetFileSystem::PathOf(Folder folder) const {
    static const platform::NativeText kNone;
    const auto found = m_paths.find(folder);
    return found == m_paths.end() ? kNone : found->second;
}

std::error_code CJournalledTargetFileSystem::Opened(std::error_code ec, std::uint64_t id,
                                                    Folder folder, platform::NativeText path) {
    if (ec) {
        m_journal.Refused(id);
        return ec;
    }
    m_journal.FolderDone(id, m_inner.WasMade(folder));
    m_paths[folder] = std::move(path);
    return {};
}

std::error_code CJournalledTargetFileSystem::OpenTarget(const fs::path& target, Folder& folder) {
    const auto id = m_journal.FolderIntent(target.native());
    if (!id) {
        return JournalFailed();
    }
    const std::error_code ec = m_inner.OpenTarget(target, folder);
    return Opened(ec, *id, folder, target.native());
}

std::error_code CJournalledTargetFileSystem::OpenChild(Folder parent,
                                                       const platform::NativeText& name,
                                                       Folder& child) {
    platform::NativeText path = Join(PathOf(parent), name);
    const auto id = m_journal.FolderIntent(path);
    if (!id) {
        return JournalFailed();
    }
    const std::error_code ec = m_inner.OpenChild(parent, name, child);
    return Opened(ec, *id, child, std::move(path));
}

std::optional<platform::FileIdentity> CJournalledTargetFileSystem::FolderIdentity(Folder folder) {
    return m_inner.FolderIdentity(folder);
}

std::optional<platform::EntryInfo>
CJournalledTargetFileSystem::InspectSource(const platform::NativeText& source) {
    return m_inner.InspectSource(source);
}

std::optional<platform::FileIdentity>
CJournalledTargetFileSystem::SourceFolderIdentity(const platform::NativeText& source) {
    return m_inner.SourceFolderIdentity(source);
}

bool CJournalledTargetFileSystem::FinishEarlierMove(
    const platform::NativeText& source, const platform::NativeText& destination,
    const std::optional<platform::FileStamp>& stamp) {
    if (m_pending == nullptr || !stamp || stamp->kind != platform::EntryKind::RegularFile) {
        return false;
    }
    const platform::FileStamp* earlier = m_pending->Find(source, destination);
    if (earlier == nullptr || earlier->size != stamp->size ||
        earlier->modified != stamp->modified || earlier->identity != stamp->identity) {
        return false;
    }
    const auto there = platform::StampOf(fs::path(destination));
    if (!there || there->kind != platform::EntryKind::RegularFile ||
        there->identity == stamp->identity ||
        !SameFileContent(fs::path(source), fs::path(destination))) {
        return false;
    }
    return !platform::RemoveRegularFile(fs::path(source));
}

std::error_code CJournalledTargetFileSystem::MoveInto(const platform::NativeText& source,
                                                      Folder folder,
                                                      const platform::NativeText& name) {
    const platform::NativeText destination = Join(PathOf(folder), name);
    const std::optional<platform::FileStamp> before = platform::StampOf(fs::path(source));
    const auto id = m_journal.MoveIntent(source, destination, before);
    if (!id) {
        return JournalFailed();
    }
    std::error_code ec = m_inner.MoveInto(source, folder, name);
    if (ec == std::errc::file_exists && FinishEarlierMove(source, destination, before)) {
        ec.clear();
    }
    if (ec) {
        m_journal.Refused(*id);
        return ec;
    }
    // A rename within one volume keeps the file, its size and its time, so
    // the stamp taken before the move still holds; a copy is looked at anew.
    const auto folderIdentity = m_inner.FolderIdentity(folder);
    const bool renamed =
        before && folderIdentity && folderIdentity->volume == before->identity.volume;
    m_journal.MoveDone(*id, renamed ? before : platform::StampOf(fs::path(destination)));
    return {};
}
