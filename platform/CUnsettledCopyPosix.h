#pragma once

#include "platform/CUnsettledCopy.h"
#include "platform/VolumeTraits.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace platform {

// The first half of a move across filesystems (CFolder::MoveInto): copies
// the regular file at from beside the name inside toFolder, under a private
// name, and hands the move over unsettled. The copy keeps its own
// descriptors of the source, its folder and toFolder, so the caller may
// close its own meanwhile, and holds the source claimed against other runs
// until it is settled or dropped. std::errc::file_exists when the name is
// taken, std::errc::no_such_file_or_directory when the source is gone,
// std::errc::operation_not_supported when it is no regular file.
// volume, when given, is what the caller knows of toFolder's volume;
// otherwise the volume is asked where that matters.
std::error_code CopyBeside(const std::filesystem::path& from, int toFolder, const char* toName,
                           const VolumeTraits* volume, std::unique_ptr<CUnsettledCopy>& copy);

} // namespace platform
