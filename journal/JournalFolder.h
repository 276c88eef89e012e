#pragma once

#include <filesystem>
#include <optional>
#include <vector>

// Where the journals of the user's runs live: a folder "journal" in the
// user's state folder for this program.
std::optional<std::filesystem::path> JournalFolder();

// The journals in the folder, the newest first (their names begin with the
// start time).
std::vector<std::filesystem::path> ListJournals(const std::filesystem::path& folder);

// True when the user asked that runs keep no journal (TUNEBRISK_NO_JOURNAL=1).
bool JournalOptedOut();

// True when path is folder itself or lies below it, after both are made
// absolute and free of "." and ".." and of links as far as they exist.
bool IsWithinFolder(const std::filesystem::path& path, const std::filesystem::path& folder);
