#include "engine/TrackTags.h"
#include "platform/ContentFingerprint.h"
#include "platform/LegacyCodePage.h"
#include "tags/CId3v1Tag.h"
#include "tags/CId3v2Tag.h"
#include "tags/CTagInput.h"

namespace {

constexpr int kCannotOpen = 0;
constexpr int kTagRead = 2;

// Reads one kind of tag into `tags`; returns the reader's result.
template <class Reader> int ReadInto(tags::CTagInput& input, TagSource source, TrackTags& tags) {
    Reader reader;
    const int result = reader.ReadInput(input);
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

// The fingerprint is taken after the tags: its first bytes are then mostly in
// the reader's window already, so it costs one read at the file's end.
std::optional<SeenContent> SeeContent(tags::CTagInput& input,
                                      const std::optional<platform::FileStamp>& stamp) {
    if (!stamp || stamp->kind != platform::EntryKind::RegularFile || input.Failed()) {
        return std::nullopt;
    }
    const auto fingerprint = platform::FingerprintOfEnds(
        stamp->size, [&input](std::uint64_t offset, std::uint64_t length) {
            return input.Fetch(offset, static_cast<std::size_t>(length));
        });
    if (!fingerprint || input.Failed()) {
        return std::nullopt;
    }
    return SeenContent{*stamp, *fingerprint};
}

} // namespace

TrackTags ReadTrackTags(const std::filesystem::path& path, bool id3v2First, bool seeContent) {
    TrackTags tags;
    // One open serves both readers and the fingerprint.
    tags::CTagInput input;
    if (!input.OpenFile(path)) {
        tags.unreadable = true;
        return tags;
    }
    // The stamp comes before any read, so that a change while the file is
    // read makes it differ from what the move later finds.
    const std::optional<platform::FileStamp> stamp = input.Stamp();
    const int first = id3v2First ? ReadInto<CId3v2Tag>(input, TagSource::Id3v2, tags)
                                 : ReadInto<CId3v1Tag>(input, TagSource::Id3v1, tags);
    if (first != kTagRead) {
        // The second reader is asked only when the first found no tag at all;
        // after a failed read it gets a fresh open, as it would on its own.
        tags::CTagInput fresh;
        tags::CTagInput& next = input.Failed() && fresh.OpenFile(path) ? fresh : input;
        const int second = id3v2First ? ReadInto<CId3v1Tag>(next, TagSource::Id3v1, tags)
                                      : ReadInto<CId3v2Tag>(next, TagSource::Id3v2, tags);
        // A pipe opens and tells a size of 0, so the ID3v1 reader finds it too
        // short for a tag; that either reader could not read it is what counts.
        tags.unreadable = first == kCannotOpen || second == kCannotOpen;
    }
    if (seeContent && tags.source != TagSource::None) {
        tags.content = SeeContent(input, stamp);
    }
    return tags;
}
