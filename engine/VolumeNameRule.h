#pragma once

#include "platform/PathText.h"
#include "platform/VolumeTraits.h"

#include <string>
#include <system_error>

// Why a move step refused a name before asking the disk: the disk's own
// refusals are the system's error codes, these are the engine's.
enum class VolumeNameError {
    WindowsRefuses = 1, // the name breaks the Windows rule on a Windows volume
    NotStorable,        // the volume's driver stores no such name (non-ASCII on fusefat)
    OtherCase,          // another entry has the name in another case
};

template <> struct std::is_error_code_enum<VolumeNameError> : std::true_type {};

const std::error_category& VolumeNameCategory();
// The name the standard library looks for to turn the enum into an error
// code.
std::error_code make_error_code(VolumeNameError error);

// Whether one name (of a folder or a file) may be made on a volume of these
// traits: on a volume of a Windows filesystem, exactly what Windows takes
// (its length counted in UTF-16 units, not bytes); elsewhere, what the
// system takes.
std::error_code CheckNameForVolume(platform::NativeView name, const platform::VolumeTraits& traits);

// The name as a volume that ignores case compares it.
std::wstring CaseKey(platform::NativeView name);
