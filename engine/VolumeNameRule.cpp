/*
 * Judges a single file or folder name before the disk is asked to make it. CheckNameForVolume
 * picks the rule by the volume's traits and answers with a system error code or one from the
 * category here, whose message gives the reason. CaseKey gives the folded form in which two names
 * that differ only in case come out equal.
 */
#include "engine/VolumeNameRule.h"

#include "platform/FileSystem.h"
#include "platform/WindowsNames.h"

#include <algorithm>

namespace {

class CVolumeNameCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "volume name"; }
    std::string message(int value) const override {
        switch (static_cast<VolumeNameError>(value)) {
        case VolumeNameError::WindowsRefuses:
            return "Windows cannot use this name on this volume (one of < > : \" / \\ | ? * "
                   "or a control character, a dot or space at the end, a device name, or "
                   "more than 255 UTF-16 units)";
        case VolumeNameError::NotStorable:
            return "the volume's driver cannot store this name (it takes ASCII names only)";
        case VolumeNameError::OtherCase:
            return "the name differs only in case from another entry, and the volume does "
                   "not tell case apart";
        }
        return "unknown volume name error";
    }
};

} // namespace

const std::error_category& VolumeNameCategory() {
    // Error codes compare their category by address, so all of them must refer to this one object.
    static const CVolumeNameCategory category;
    return category;
}

// The enum starts at 1 because an error_code of value 0 reads as success.
std::error_code make_error_code(VolumeNameError error) {
    return {static_cast<int>(error), VolumeNameCategory()};
}

std::error_code CheckNameForVolume(platform::NativeView name,
                                   const platform::VolumeTraits& traits) {
    if (!traits.windowsNames) {
        return platform::IsNameAcceptable(name)
                   ? std::error_code()
                   : std::make_error_code(std::errc::filename_too_long);
    }
    const std::wstring wide = platform::NativeToWide(name);
    if (!platform::IsWindowsName(wide)) {
        return VolumeNameError::WindowsRefuses;
    }
    // Runs after the Windows rule, so a name that breaks both is reported as WindowsRefuses. For
    // example "é.mp3" (é is 0xE9) gets past that rule and is stopped here.
    if (traits.asciiNamesOnly &&
        std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c > 0x7E; })) {
        return VolumeNameError::NotStorable;
    }
    return {};
}

std::wstring CaseKey(platform::NativeView name) {
    return platform::FoldNameCase(platform::NativeToWide(name));
}
