/*
 * Saves a variable's value on construction and restores it on destruction, using setenv and
 * unsetenv. These change the whole process's environment, so children started meanwhile inherit
 * the value too.
 */
#include "tests/support/ScopedEnv.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

const char* const kTempFolderVariable = "TMPDIR";
const char* const kStateFolderVariable = "XDG_STATE_HOME";

ScopedEnv::ScopedEnv(std::string name) : m_name(std::move(name)) {
    // A variable set to an empty value is saved as such and differs from an unset one, which the
    // destructor removes again.
    if (const char* old = std::getenv(m_name.c_str())) {
        m_saved = old;
    }
}

ScopedEnv::~ScopedEnv() {
    if (m_saved) {
        setenv(m_name.c_str(), m_saved->c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

void ScopedEnv::Set(const std::string& value) const {
    setenv(m_name.c_str(), value.c_str(), 1);
}

void ScopedEnv::SetPath(const std::filesystem::path& value) const {
    Set(value.native());
}

void ScopedEnv::Unset() const {
    unsetenv(m_name.c_str());
}

void ClearProgramVariables() {
    // The names are gathered first: removing one changes the table walked.
    std::vector<std::string> names{"XDG_RUNTIME_DIR"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // An entry reads "NAME=value"; "TUNEBRISK_X=1" gives the name "TUNEBRISK_X", while
        // "TUNEBRISK_TEST_X=1" is left alone.
        if (text.starts_with("TUNEBRISK_") && !text.starts_with("TUNEBRISK_TEST_")) {
            names.emplace_back(text.substr(0, text.find('=')));
        }
    }
    for (const std::string& name : names) {
        unsetenv(name.c_str());
    }
}
