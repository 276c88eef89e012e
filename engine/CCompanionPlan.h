#pragma once

#include "engine/CompanionOutcome.h"
#include "engine/MoveOutcome.h"
#include "engine/NameListRewrite.h"
#include "engine/TrackEntry.h"
#include "platform/FolderSearch.h"
#include "platform/PathText.h"

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Decides, once the songs have moved, which companion files go where.
//
// A per-song companion is a file beside a song whose name is the song's
// name without its extension plus another extension (Song.lrc): it follows
// its song, named as the song is now, with its own extension, and stays when
// the song stayed. Folder companions (images, cue sheets, rip logs,
// booklets, info files, playlists, and artwork folders) go, under their own
// names, to the one folder all the songs of their folder went to; when those
// songs went to several folders, or some of them stayed, the folder
// companions stay, with one line that says why. Every folder that held songs
// is listed once; hidden and system entries, links and other files are
// never touched.
class CCompanionPlan {
public:
    struct Step {
        enum class Kind { MoveFile, MoveFolder, Leave };
        Kind kind = Kind::MoveFile;
        platform::NativeText source; // the companion; for Leave the source folder
        platform::NativeText folder; // where it goes
        platform::NativeText name;   // its name there
        CompanionEvent reason = CompanionEvent::LeftMixed; // for Leave
    };

    // quiet names folders known to hold nothing a companion could be (they
    // were listed while collecting); they are not listed again.
    explicit CCompanionPlan(const std::unordered_set<platform::NativeText>* quiet = nullptr)
        : m_quiet(quiet) {}

    // False when no entry of a folder's listing can be a companion: no
    // visible file other than music, no artwork folder.
    static bool MayHoldCompanions(const std::vector<platform::FolderEntry>& entries);

    // Every track entry with the outcome of its move, in track-list order.
    void AddSong(const TrackEntry& entry, const MoveOutcome& outcome);
    // The steps, folder by folder in the order their first song came.
    std::vector<Step> Decide() const;
    // Where each moved song went, for the names inside lists; made on first use.
    const namelist::SongMoves& SongMoves();
    // The same by the folded former path, for lists on volumes that ignore
    // case; made on first use only.
    const namelist::FoldedSongMoves& FoldedSongMoves();

private:
    struct Song {
        platform::NativeText name;        // its former name in the folder
        platform::NativeText folder;      // the folder its line names; empty when it stayed
        platform::NativeText destination; // its full new path; empty when it did not move
    };
    struct SourceFolder {
        platform::NativeText path;
        std::vector<Song> songs;
    };

    void DecideFolder(const SourceFolder& folder, std::vector<Step>& steps) const;

    const std::unordered_set<platform::NativeText>* m_quiet;
    std::vector<SourceFolder> m_folders;
    std::unordered_map<platform::NativeText, std::size_t> m_index;
    // The folder of the last song: an album's songs follow each other.
    std::size_t m_last = static_cast<std::size_t>(-1);
    namelist::SongMoves m_songMoves;
    bool m_songMovesMade = false;
    namelist::FoldedSongMoves m_foldedSongMoves;
    bool m_foldedSongMovesMade = false;
};
