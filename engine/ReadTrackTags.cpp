#include "engine/TrackTags.h"
#include "platform/LegacyCodePage.h"
#include "tags/CId3v1Tag.h"
#include "tags/CId3v2Tag.h"

namespace {

constexpr int kCannotOpen = 0;
constexpr int kTagRead = 2;

// Reads one kind of tag into `tags`; returns the reader's result.
template <class Reader>
int ReadInto(const std::filesystem::path& path, TagSource source, TrackTags& tags) {
    Reader reader;
    const int result = reader.Read(path);
    if (result == kTagRead) {
        tags.source = source;
        tags.fields = TagFields{reader.GetTitle(), reader.GetArtist(), reader.GetAlbum(),
                                reader.GetComment(), reader.GetYear()};
        if (const auto encoding = reader.LegacyEncoding()) {
            tags.legacyEncoding = platform::LegacyEncodingName(*encoding);
        }
    }
    return result;
}

} // namespace

TrackTags ReadTrackTags(const std::filesystem::path& path, bool id3v2First) {
    TrackTags tags;
    const int first = id3v2First ? ReadInto<CId3v2Tag>(path, TagSource::Id3v2, tags)
                                 : ReadInto<CId3v1Tag>(path, TagSource::Id3v1, tags);
    if (first == kTagRead) {
        return tags;
    }
    // The second reader is asked only when the first found no tag at all.
    const int second = id3v2First ? ReadInto<CId3v1Tag>(path, TagSource::Id3v1, tags)
                                  : ReadInto<CId3v2Tag>(path, TagSource::Id3v2, tags);
    // A pipe opens and tells a size of 0, so the ID3v1 reader finds it too
    // short for a tag; that either reader could not read it is what counts.
    tags.unreadable = first == kCannotOpen || second == kCannotOpen;
    return tags;
}
