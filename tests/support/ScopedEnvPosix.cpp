#include "tests/support/ScopedEnv.h"

#include <cstdlib>
#include <utility>

const char* const kTempFolderVariable = "TMPDIR";
const char* const kStateFolderVariable = "XDG_STATE_HOME";

ScopedEnv::ScopedEnv(std::string name) : m_name(std::move(name)) {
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
