#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>

namespace fuzzfile {

// One scratch file per process, overwritten by every input, so the readers'
// file path can be checked against their in-memory path.
inline const std::filesystem::path& InputPath() {
    static const std::filesystem::path path = [] {
        // Rewriting a file on a disk filesystem may flush it on every close;
        // a memory filesystem keeps the fuzzer fast where there is one.
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const auto folder =
            std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
        std::random_device random;
        return folder / ("tunebrisk-fuzz-" + std::to_string(random()) + ".mp3");
    }();
    static const struct Remover {
        ~Remover() {
            std::error_code ec;
            std::filesystem::remove(InputPath(), ec);
        }
    } remover;
    return path;
}

inline const std::filesystem::path& WriteInput(std::span<const std::uint8_t> bytes) {
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return InputPath();
}

} // namespace fuzzfile
