#pragma once

#include "platform/PathText.h"

// Which entries of a song's folder belong to its music. A name's stem is the
// text before its last "." and its extension the text after it; a name
// without "." has the whole name as its stem and no extension.
namespace companion {

platform::NativeView StemOf(platform::NativeView name);
// Empty when the name has no ".".
platform::NativeView ExtensionOf(platform::NativeView name);

// A file of the album as a whole: an image (.jpg .jpeg .png .gif .bmp
// .webp), a cue sheet, a rip log, a booklet (.pdf), an info file (.nfo) or a
// playlist (.m3u .m3u8); the extension in any case.
bool IsFolderCompanionFile(platform::NativeView name);
// A folder that holds the album's artwork: "Scans", "Artwork" or "Covers",
// in any case.
bool IsArtworkFolder(platform::NativeView name);

// A music file as the collecting takes it: the extension mp3 in any case.
bool IsMusicName(platform::NativeView name);

bool IsCueSheet(platform::NativeView name);
bool IsPlaylist(platform::NativeView name);
// A playlist whose text is UTF-8 by its own definition.
bool IsUtf8Playlist(platform::NativeView name);

} // namespace companion
