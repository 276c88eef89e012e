#include "tests/support/SecondVolume.h"

#include "platform/PathText.h"
#include "platform/TextCodec.h"

#include <cstdlib>
#include <system_error>

std::optional<std::filesystem::path> SecondVolume() {
    const char* value = std::getenv("TUNEBRISK_TEST_SECOND_VOLUME");
    const std::filesystem::path folder = value != nullptr && *value != '\0'
                                             ? platform::WideToPath(platform::Utf8ToWide(value))
                                             : std::filesystem::path("/dev/shm");
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return std::nullopt;
    }
    return folder;
}
