/*
 * Redirects the state folder variable to a temporary folder and asks the platform code where
 * journals then go.
 */
#include "tests/support/ScopedStateFolder.h"

#include "platform/StateFolder.h"

ScopedStateFolder::ScopedStateFolder() {
    m_env.SetPath(m_dir.Path());
}

std::filesystem::path ScopedStateFolder::JournalFolder() const {
    return platform::UserStateFolder().value_or(std::filesystem::path()) / "journal";
}
