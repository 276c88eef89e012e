#pragma once

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <filesystem>

// Points the user's state folder at a fresh temporary folder for as long as
// it lives, so that the journals of the runs a test starts (in this process
// or in a child it starts) never land in the real home folder.
class ScopedStateFolder {
public:
    ScopedStateFolder();

    const std::filesystem::path& Path() const { return m_dir.Path(); }
    // Where the runs' journals go below it.
    std::filesystem::path JournalFolder() const;

private:
    TempDir m_dir;
    ScopedEnv m_env{kStateFolderVariable};
};
