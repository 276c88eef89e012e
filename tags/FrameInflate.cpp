#include "tags/FrameInflate.h"

#include <limits>
#include <zlib.h>

namespace tags {
namespace {

// Owns a zlib inflate stream for as long as it is open.
class CInflateStream {
public:
    CInflateStream() { m_open = inflateInit(&m_stream) == Z_OK; }
    CInflateStream(const CInflateStream&) = delete;
    CInflateStream& operator=(const CInflateStream&) = delete;
    ~CInflateStream() {
        if (m_open) {
            inflateEnd(&m_stream);
        }
    }

    bool IsOpen() const { return m_open; }
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_open = false;
};

} // namespace

bool InflateFrame(std::span<const std::uint8_t> compressed, std::size_t declaredSize,
                  std::vector<std::uint8_t>& out) {
    out.clear();
    if (declaredSize > kMaxInflatedFrame || compressed.size() > std::numeric_limits<uInt>::max()) {
        return false;
    }
    CInflateStream inflater;
    if (!inflater.IsOpen()) {
        return false;
    }
    out.resize(declaredSize);
    z_stream& stream = inflater.Stream();
    // zlib takes a pointer to non-const input but never writes through it.
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // With all input and all output room given at once, anything but the end
    // of the stream means damaged, cut short or larger than stated.
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END) {
        out.clear();
        return false;
    }
    out.resize(out.size() - stream.avail_out);
    return true;
}

} // namespace tags
