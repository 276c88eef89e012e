/*
 * Picks a candidate folder from the environment or falls back to /dev/shm, then compares its
 * volume with that of the temporary folder. A caller gets either the folder or a reason in whyNot
 * to skip its test with.
 */
#include "tests/support/SecondVolume.h"

#include "platform/FileStamp.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

#include <cstdlib>
#include <system_error>

std::optional<std::filesystem::path> SecondVolume(std::string& whyNot) {
    const char* value = std::getenv("TUNEBRISK_TEST_SECOND_VOLUME");
    // A variable that is set but empty counts as unset.
    const std::filesystem::path folder = value != nullptr && *value != '\0'
                                             ? platform::WideToPath(platform::Utf8ToWide(value))
                                             : std::filesystem::path("/dev/shm");
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        whyNot = folder.string() + " names no folder, so there is no second volume";
        return std::nullopt;
    }
    const std::filesystem::path usual = std::filesystem::temp_directory_path(ec);
    // The folder is refused only when both the volume identity and the root name match. On POSIX
    // systems root names are empty for such paths, so the identity alone decides there.
    const auto there = platform::StampOf(folder);
    const auto here = platform::StampOf(usual);
    // Drive letters tell volumes apart on Windows even where the emulator
    // gives two mapped drives one serial number.
    if (there && here && there->identity.volume == here->identity.volume &&
        folder.root_name() == usual.root_name()) {
        whyNot = folder.string() + " and " + usual.string() +
                 " are on one volume, so no move across volumes can be made";
        return std::nullopt;
    }
    return folder;
}
