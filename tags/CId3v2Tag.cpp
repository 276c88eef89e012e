#include "tags/CId3v2Tag.h"

#include "tags/CTagInput.h"
#include "tags/Id3v2FrameReader.h"

#include <algorithm>

namespace {

// Text of the first frame with this id in a list of kept frames.
const tags::Id3v2Frame* FindIn(const std::vector<tags::Id3v2Frame>& frames, std::string_view id) {
    if (id.size() < 4) {
        return nullptr;
    }
    auto it = std::find_if(frames.begin(), frames.end(), [&](const tags::Id3v2Frame& frame) {
        return std::equal(frame.id.begin(), frame.id.end(), id.begin());
    });
    return it == frames.end() ? nullptr : &*it;
}

bool IsAsciiDigit(wchar_t ch) {
    return ch >= L'0' && ch <= L'9';
}

} // namespace

int CId3v2Tag::Read(const std::filesystem::path& path) {
    tags::CTagInput input;
    if (!input.OpenFile(path)) {
        m_frames.clear();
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
    m_frames.clear();
    const std::optional<tags::Id3v2Header> header = tags::ReadId3v2Header(input);
    if (input.Failed()) {
        return 0;
    }
    if (!header) {
        return 1;
    }
    m_frames = tags::ReadId3v2Frames(input, *header);
    return 2;
}

const tags::Id3v2Frame* CId3v2Tag::FindFrame(std::string_view id) const {
    return FindIn(m_frames, id);
}

std::wstring CId3v2Tag::GetFrameText(const std::wstring& id) const {
    if (id.size() < 4 ||
        std::any_of(id.begin(), id.begin() + 4, [](wchar_t ch) { return ch <= 0 || ch > 0x7F; })) {
        return {};
    }
    const std::string narrow(id.begin(), id.begin() + 4);
    const tags::Id3v2Frame* frame = FindFrame(narrow);
    return frame ? frame->text : std::wstring();
}

std::wstring CId3v2Tag::GetTitle() const {
    return GetFrameText(L"TIT2");
}
std::wstring CId3v2Tag::GetArtist() const {
    return GetFrameText(L"TPE1");
}
std::wstring CId3v2Tag::GetAlbum() const {
    return GetFrameText(L"TALB");
}
std::wstring CId3v2Tag::GetComment() const {
    return GetFrameText(L"COMM");
}

std::wstring CId3v2Tag::GetYear() const {
    if (FindFrame("TYER") != nullptr) {
        return GetFrameText(L"TYER");
    }
    const std::wstring date = GetFrameText(L"TDRC");
    if (date.size() >= 4 && std::all_of(date.begin(), date.begin() + 4, IsAsciiDigit)) {
        return date.substr(0, 4);
    }
    return {};
}
