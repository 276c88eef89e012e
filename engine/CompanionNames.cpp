/*
 * Sorts file and folder names into companions, artwork folders, music, cue sheets and playlists by
 * their text alone; the disk is never asked. The public tests rest on one comparison that folds
 * ASCII case, applied either to the whole name or to what follows the last ".".
 */
#include "engine/CompanionNames.h"

#include <algorithm>
#include <string_view>

namespace companion {
namespace {

using NativeChar = platform::NativeView::value_type;

constexpr std::string_view kFolderCompanionExtensions[] = {
    "jpg", "jpeg", "png", "gif", "bmp", "webp", "cue", "log", "pdf", "nfo", "m3u", "m3u8"};
constexpr std::string_view kArtworkFolders[] = {"scans", "artwork", "covers"};

// ASCII letters only: the names compared here are all ASCII, and a letter
// beyond ASCII never equals one of them.
bool EqualsIgnoringCase(platform::NativeView text, std::string_view lower) {
    // Both ends are given, so a difference in length is a mismatch: "m3u8" does not equal "m3u".
    return std::equal(text.begin(), text.end(), lower.begin(), lower.end(),
                      [](NativeChar c, char l) {
                          // Only the name is folded; the known word must already be in lower case,
                          // or it would never match.
                          if (c >= NativeChar('A') && c <= NativeChar('Z')) {
                              c = static_cast<NativeChar>(c - NativeChar('A') + NativeChar('a'));
                          }
                          return c == NativeChar(static_cast<unsigned char>(l));
                      });
}

bool ExtensionIs(platform::NativeView name, std::string_view lower) {
    const std::size_t dot = name.rfind(NativeChar('.'));
    return dot != platform::NativeView::npos && EqualsIgnoringCase(name.substr(dot + 1), lower);
}

} // namespace

platform::NativeView StemOf(platform::NativeView name) {
    // The last "." counts: "a.b.cue" gives "a.b", and ".cue" gives an empty stem.
    const std::size_t dot = name.rfind(NativeChar('.'));
    return dot == platform::NativeView::npos ? name : name.substr(0, dot);
}

platform::NativeView ExtensionOf(platform::NativeView name) {
    const std::size_t dot = name.rfind(NativeChar('.'));
    // "cover." also gives an empty extension, just like a name without ".".
    return dot == platform::NativeView::npos ? platform::NativeView() : name.substr(dot + 1);
}

bool IsFolderCompanionFile(platform::NativeView name) {
    const platform::NativeView extension = ExtensionOf(name);
    // No known extension is empty, so a name without one can skip the search.
    return !extension.empty() &&
           std::any_of(
               std::begin(kFolderCompanionExtensions), std::end(kFolderCompanionExtensions),
               [&](std::string_view known) { return EqualsIgnoringCase(extension, known); });
}

bool IsArtworkFolder(platform::NativeView name) {
    return std::any_of(std::begin(kArtworkFolders), std::end(kArtworkFolders),
                       [&](std::string_view known) { return EqualsIgnoringCase(name, known); });
}

bool IsMusicName(platform::NativeView name) {
    return ExtensionIs(name, "mp3");
}

bool IsCueSheet(platform::NativeView name) {
    return ExtensionIs(name, "cue");
}

bool IsPlaylist(platform::NativeView name) {
    // The comparison is exact, so the longer extension needs its own test.
    return ExtensionIs(name, "m3u") || ExtensionIs(name, "m3u8");
}

bool IsUtf8Playlist(platform::NativeView name) {
    return ExtensionIs(name, "m3u8");
}

} // namespace companion
