/*
 * Turns the outcomes of the song moves into steps for the files left beside them. Songs are
 * gathered by source folder as they are added, in memory alone. Deciding then lists those folders
 * on disk, except the quiet ones, and sorts what it finds into files that follow one song and
 * companions that go or stay together. The maps from former to new song paths come from the same
 * gathered songs and are kept once made, so the songs must be added before a map is first asked
 * for.
 */
#include "engine/CCompanionPlan.h"

#include "engine/CompanionNames.h"
#include "platform/FolderSearch.h"

#include <filesystem>
#include <set>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

using NativeChar = platform::NativeText::value_type;

// Where the preferred separator is a backslash both signs count; elsewhere the two comparisons are
// the same.
bool IsSeparator(NativeChar c) {
    return c == NativeChar('/') || c == fs::path::preferred_separator;
}

// The folder part and the name of a path, split at its last separator.
std::pair<platform::NativeView, platform::NativeView> SplitPath(platform::NativeView path) {
    // For "in/a.mp3" the search stops at 3 and gives "in" and "a.mp3". Both views point into the
    // caller's text, which must outlive them.
    std::size_t at = path.size();
    while (at > 0 && !IsSeparator(path[at - 1])) {
        --at;
    }
    if (at == 0) {
        return {platform::NativeView(), path};
    }
    return {path.substr(0, at - 1), path.substr(at)};
}

// Works on the text alone, so it also serves for a song that is no longer at its former path.
// Links are not resolved.
platform::NativeText Normal(const platform::NativeText& path) {
    return fs::path(path).lexically_normal().native();
}

platform::NativeText Join(const platform::NativeText& folder, platform::NativeView name) {
    platform::NativeText path = folder;
    // An empty folder must give the bare name: a separator in front would make a relative path
    // start at the root.
    if (!path.empty() && !IsSeparator(path.back())) {
        path.push_back(fs::path::preferred_separator);
    }
    path.append(name);
    return path;
}

} // namespace

void CCompanionPlan::AddSong(const TrackEntry& entry, const MoveOutcome& outcome) {
    const auto [folder, name] = SplitPath(entry.sourcePath);
    // The initial m_last is beyond any index, so the first song goes through the map. Later songs
    // of the same folder skip the lookup.
    if (m_last >= m_folders.size() || m_folders[m_last].path != folder) {
        const platform::NativeText key(folder);
        // The size is the index a new folder is about to get; emplace leaves a known one alone.
        // Songs from A, B and A again get the indices 0, 1 and 0.
        const auto [found, added] = m_index.emplace(key, m_folders.size());
        if (added) {
            m_folders.push_back({key, {}});
        }
        m_last = found->second;
    }
    Song song;
    song.name = platform::NativeText(name);
    // A failed song keeps both texts empty and counts as staying. One that was already there gets
    // a folder but no destination: it counts as gone for the folder companions, while its own
    // companions stay and the song maps leave it out.
    if (outcome.Succeeded()) {
        song.folder = outcome.shownFolder;
        if (!outcome.alreadyThere) {
            song.destination = outcome.destination;
        }
    }
    m_folders[m_last].songs.push_back(std::move(song));
}

const namelist::SongMoves& CCompanionPlan::SongMoves() {
    // A flag rather than a test for an empty map, because a run that moved no song has an empty
    // map too.
    if (!m_songMovesMade) {
        m_songMovesMade = true;
        for (const SourceFolder& folder : m_folders) {
            for (const Song& song : folder.songs) {
                if (!song.destination.empty()) {
                    m_songMoves.emplace(Normal(Join(folder.path, song.name)), song.destination);
                }
            }
        }
    }
    return m_songMoves;
}

const namelist::FoldedSongMoves& CCompanionPlan::FoldedSongMoves() {
    if (!m_foldedSongMovesMade) {
        m_foldedSongMovesMade = true;
        // SongMoves() builds the exact map first if need be. When two former paths fold to the
        // same key, the one met first is kept.
        for (const auto& [from, to] : SongMoves()) {
            m_foldedSongMoves.emplace(namelist::FoldedPathKey(from), to);
        }
    }
    return m_foldedSongMoves;
}

std::vector<CCompanionPlan::Step> CCompanionPlan::Decide() const {
    std::vector<Step> steps;
    for (const SourceFolder& folder : m_folders) {
        DecideFolder(folder, steps);
    }
    return steps;
}

bool CCompanionPlan::MayHoldCompanions(const std::vector<platform::FolderEntry>& entries) {
    for (const platform::FolderEntry& entry : entries) {
        if (entry.isHidden || entry.isSystem || entry.isSymlink) {
            continue;
        }
        if ((entry.isRegular && !companion::IsMusicName(entry.name)) ||
            (entry.isFolder && companion::IsArtworkFolder(entry.name))) {
            return true;
        }
    }
    return false;
}

void CCompanionPlan::DecideFolder(const SourceFolder& folder, std::vector<Step>& steps) const {
    if (m_quiet != nullptr && m_quiet->contains(folder.path)) {
        return;
    }
    std::error_code ec;
    // Songs named without a folder lie in the current one, listed as ".". The steps still use the
    // empty folder.path, so their sources stay bare names.
    const fs::path folderPath(folder.path.empty() ? platform::NativeText(1, NativeChar('.'))
                                                  : folder.path);
    const std::vector<platform::FolderEntry> entries = platform::ListFolder(folderPath, ec);
    // A folder that cannot be listed adds no step, not even a Leave; the other folders are still
    // decided.
    if (ec) {
        return;
    }
    std::unordered_map<platform::NativeView, const Song*> byStem;
    std::unordered_set<platform::NativeView> gone;
    std::set<platform::NativeText> destinations;
    for (const Song& song : folder.songs) {
        // The first song added keeps the stem: with a.flac before a.mp3, a.lrc follows a.flac.
        byStem.emplace(companion::StemOf(song.name), &song);
        if (!song.folder.empty()) {
            gone.insert(song.name);
            destinations.insert(song.folder);
        }
    }
    bool songsStay = false;
    std::vector<const platform::FolderEntry*> folderCompanions;
    for (const platform::FolderEntry& entry : entries) {
        if (entry.isHidden || entry.isSystem || entry.isSymlink) {
            continue;
        }
        if (entry.isRegular && companion::IsMusicName(entry.name)) {
            // Music that was not among the songs, or whose move failed, holds the folder
            // companions back. A song already at its destination does not, even if its source copy
            // is still listed.
            songsStay = songsStay || !gone.contains(entry.name);
            continue;
        }
        if (entry.isRegular) {
            const auto song = byStem.find(companion::StemOf(entry.name));
            if (song != byStem.end()) {
                // Lyrics and the like follow their song, and stay when it does.
                if (!song->second->destination.empty()) {
                    const auto [songFolder, songName] = SplitPath(song->second->destination);
                    // With Song.mp3 now at out/01 Song.mp3, Song.lrc goes to out as 01 Song.lrc.
                    platform::NativeText name(companion::StemOf(songName));
                    name.push_back(NativeChar('.'));
                    name.append(companion::ExtensionOf(entry.name));
                    steps.push_back({Step::Kind::MoveFile, Join(folder.path, entry.name),
                                     platform::NativeText(songFolder), std::move(name)});
                }
                // Also reached when the song has no destination, so the file cannot pass for a
                // folder companion below: beside cover.mp3, cover.jpg belongs to that song.
                continue;
            }
        }
        if ((entry.isRegular && companion::IsFolderCompanionFile(entry.name)) ||
            (entry.isFolder && companion::IsArtworkFolder(entry.name))) {
            folderCompanions.push_back(&entry);
        }
    }
    // With nothing to take along, or no song gone, there is nothing to explain either, so no Leave
    // step is added.
    if (folderCompanions.empty() || destinations.empty()) {
        return;
    }
    // When both hold, the songs that stayed are given as the reason.
    if (songsStay || destinations.size() > 1) {
        steps.push_back({Step::Kind::Leave,
                         folder.path,
                         {},
                         {},
                         songsStay ? CompanionEvent::LeftBySongs : CompanionEvent::LeftMixed});
        return;
    }
    const platform::NativeText& destination = *destinations.begin();
    // A library sorted a second time: the songs are where they were.
    if (Normal(destination) == folderPath.lexically_normal().native()) {
        return;
    }
    for (const platform::FolderEntry* entry : folderCompanions) {
        steps.push_back({entry->isFolder ? Step::Kind::MoveFolder : Step::Kind::MoveFile,
                         Join(folder.path, entry->name), destination, entry->name});
    }
}
