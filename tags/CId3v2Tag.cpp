/*
 * Reads the header and the wanted frames, then notes once where each frame's text lies and which
 * encoding suits the legacy text. The getters find a frame, cut out its text at the noted place
 * and decode it on every call. m_texts runs parallel to the frame list by index, so LocateTexts
 * must follow every change to the list.
 */
#include "tags/CId3v2Tag.h"

#include "tags/CTagInput.h"
#include "tags/Id3Text.h"
#include "tags/Id3v2FrameReader.h"
#include "tags/LegacyTextDetector.h"

#include <algorithm>
#include <array>

namespace {

bool IsAsciiDigit(wchar_t ch) {
    return ch >= L'0' && ch <= L'9';
}

} // namespace

int CId3v2Tag::Read(const std::filesystem::path& path) {
    tags::CTagInput input;
    if (!input.OpenFile(path)) {
        // ReadInput is not reached on this path, so the previous tag is dropped here.
        m_frames.Clear();
        m_legacyEncoding.reset();
        return 0;
    }
    return ReadInput(input);
}

int CId3v2Tag::ReadBuffer(std::span<const std::uint8_t> bytes) {
    tags::CTagInput input;
    input.OpenMemory(bytes);
    return ReadInput(input);
}

int CId3v2Tag::ReadInput(tags::CTagInput& input) {
    m_frames.Clear();
    m_legacyEncoding.reset();
    const std::optional<tags::Id3v2Header> header = tags::ReadId3v2Header(input);
    // Asked before the header is tested, so that a read error gives 0 and is not taken for a
    // missing tag.
    if (input.Failed()) {
        return 0;
    }
    if (!header) {
        return 1;
    }
    tags::ReadId3v2Frames(input, *header, m_frames);
    LocateTexts();
    return 2;
}

void CId3v2Tag::LocateTexts() {
    // The kept frames are the ones the fields come from: the legacy text of
    // all of them is judged together.
    std::array<tags::LegacyPiece, tags::CId3v2FrameList::kCapacity> pieces;
    std::size_t count = 0;
    const std::span<const tags::Id3v2Frame> frames = m_frames.Frames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::span<const std::uint8_t> content = m_frames.Content(frames[i]);
        tags::Id3String text;
        if (!frames[i].Is("COMM")) {
            text = tags::TextFrameString(content);
        } else if (const auto comment = tags::ParseCommentFrame(content)) {
            // If the comment cannot be parsed, the text stays empty and so does its place.
            text = comment->text;
        }
        // An empty text gets offset 0 because its pointer need not lie within the content, and the
        // subtraction would then be meaningless.
        m_texts[i] = {
            text.encoding,
            text.bytes.empty() ? 0 : static_cast<std::size_t>(text.bytes.data() - content.data()),
            text.bytes.size()};
        // Only legacy text leaves its encoding open, so other texts have no say in the choice. A
        // frame has no fixed width to fill, hence the false for `cut`.
        if (text.encoding == tags::Id3Encoding::Legacy && !text.bytes.empty()) {
            pieces[count++] = tags::LegacyPiece{text.bytes, false};
        }
    }
    m_legacyEncoding = tags::ChooseTagEncoding(std::span(pieces.data(), count));
}

std::wstring CId3v2Tag::FrameText(std::string_view id) const {
    const tags::Id3v2Frame* frame = m_frames.Find(id);
    if (frame == nullptr) {
        return {};
    }
    // Find returns a pointer into the array that Frames spans, so the difference is the slot
    // number.
    const TextPlace& place = m_texts[static_cast<std::size_t>(frame - m_frames.Frames().data())];
    const tags::Id3String text{place.encoding,
                               m_frames.Content(*frame).subspan(place.offset, place.size)};
    std::wstring decoded =
        tags::DecodeId3String(text, m_legacyEncoding.value_or(platform::LegacyEncoding::Ascii));
    tags::TrimTagSpaceInPlace(decoded);
    return decoded;
}

std::wstring CId3v2Tag::GetFrameText(const std::wstring& id) const {
    // The copy below narrows each character to one byte, so anything outside 1 to 0x7F is refused
    // first. Characters after the fourth are ignored.
    if (id.size() < 4 ||
        std::any_of(id.begin(), id.begin() + 4, [](wchar_t ch) { return ch <= 0 || ch > 0x7F; })) {
        return {};
    }
    char narrow[4];
    std::copy(id.begin(), id.begin() + 4, narrow);
    return FrameText(std::string_view(narrow, 4));
}

// The getters name their frame with narrow text: a wide literal would make a
// std::wstring, and an allocation, on every call.
std::wstring CId3v2Tag::GetTitle() const {
    return FrameText("TIT2");
}
std::wstring CId3v2Tag::GetArtist() const {
    return FrameText("TPE1");
}
std::wstring CId3v2Tag::GetAlbum() const {
    return FrameText("TALB");
}
std::wstring CId3v2Tag::GetComment() const {
    return FrameText("COMM");
}

std::wstring CId3v2Tag::GetYear() const {
    // The year frame wins by being present, even if its text is empty.
    if (m_frames.Find("TYER") != nullptr) {
        return FrameText("TYER");
    }
    std::wstring date = FrameText("TDRC");
    // "2004-05-17" gives "2004"; "04-05" gives nothing, as its third character is no digit.
    if (date.size() >= 4 && std::all_of(date.begin(), date.begin() + 4, IsAsciiDigit)) {
        date.resize(4);
        return date;
    }
    return {};
}
