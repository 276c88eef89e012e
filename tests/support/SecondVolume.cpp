#include "tests/support/SecondVolume.h"

#include "platform/PathText.h"
#include "platform/TextCodec.h"

#include <cstdlib>
#include <system_error>

std::optional<std::filesystem::path> SecondVolume() {
    const char* value = std::getenv("TUNEBRISK_TEST_SECOND_VOLUME");
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    std::filesystem::path folder = platform::WideToPath(platform::Utf8ToWide(value));
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return std::nullopt;
    }
    return folder;
}
