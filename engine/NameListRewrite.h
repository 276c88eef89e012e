#pragma once

#include "platform/PathText.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Cue sheets and playlists name music files by path. When a run renames the
// songs such a list names and moves the list along with them, the names in
// it are brought up to date: only the bytes of each name that changed are
// replaced, written in the encoding the file already uses, and every other
// byte (the rest of each line, line ends, a byte-order mark) stays as it was.
namespace namelist {

// Where every song this run moved now is: the song's former full path, in
// lexical normal form, to its new full path.
using SongMoves = std::unordered_map<platform::NativeText, platform::NativeText>;

// The same, keyed by the former path as a volume that ignores case compares
// it (CaseKey).
using FoldedSongMoves = std::unordered_map<std::wstring, platform::NativeText>;

struct Context {
    const SongMoves& moves;
    std::filesystem::path oldFolder; // the folder the list stood in
    std::filesystem::path newFolder; // the folder it stands in now
    // Given when the list stood on a volume that ignores case, where a list
    // that names "song.mp3" means the file "Song.mp3".
    const FoldedSongMoves* foldedMoves = nullptr;
};

// The folded form of a path, as a volume that ignores case compares names.
std::wstring FoldedPathKey(const platform::NativeText& path);

struct Result {
    std::optional<std::string> bytes; // the new content; nothing when no name changed
    int unwritable = 0; // names left as they were: the encoding cannot write the new one
};

// Every `FILE "..."` (or unquoted `FILE name`) naming a moved song.
Result RewriteCueSheet(std::string_view bytes, const Context& context);
// Every entry line (not a "#" line, not a URL) naming a moved song, by a path
// relative to the list's folder (kept relative) or by a full path. utf8 says
// the format fixes the encoding (.m3u8); otherwise it is detected.
Result RewritePlaylist(std::string_view bytes, bool utf8, const Context& context);

} // namespace namelist
