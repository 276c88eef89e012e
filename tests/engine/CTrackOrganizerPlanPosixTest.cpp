#include <filesystem>

// Bytes that are not UTF-8, which a POSIX name may hold.
std::filesystem::path UnusualName() {
    return "in/\xff\xfe name.mp3";
}
