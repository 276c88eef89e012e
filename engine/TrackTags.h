#pragma once

#include "engine/SeenContent.h"
#include "engine/TagFields.h"

#include <filesystem>
#include <optional>
#include <string>

// Which tag a track's fields came from.
enum class TagSource { None, Id3v1, Id3v2 };

// What reading a track's tags gives. Sorting uses the fields; the console
// front end shows all of it.
struct TrackTags {
    TagSource source = TagSource::None;
    // Empty when no tag was found.
    TagFields fields;
    // The encoding the tag's legacy text was decoded with, by the names
    // "ASCII", "UTF-8", "GB18030", "Big5", "Shift_JIS", "Windows-1252", or the
    // one TUNEBRISK_CODEPAGE forces; empty when the tag holds no legacy text.
    std::string legacyEncoding;
    // True when no tag was found and a reader could not open or read the
    // file (missing, a folder, a pipe).
    bool unreadable = false;
    // The file as the reading saw it; nothing when it is no regular file or
    // a read of its ends failed.
    std::optional<SeenContent> content;
};

// Reads a track's tags in the order of the tag order flag: with id3v2First
// the ID3v2 tag, and the ID3v1 tag only when the file has no ID3v2 tag; else
// the other way round. Every field comes from the one tag that was found.
// With seeContent the file's stamp and fingerprint are kept as well, for the
// run's journal; a run that keeps none (a dry run) spares the read of the
// file's end, a wait for each file on a share.
TrackTags ReadTrackTags(const std::filesystem::path& path, bool id3v2First, bool seeContent = true);
