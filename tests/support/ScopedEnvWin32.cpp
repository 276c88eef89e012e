#include "platform/TextCodec.h"
#include "tests/support/ScopedEnv.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <windows.h>

// GetTempPathW takes the first of TMP, TEMP and the user's profile folder.
const char* const kTempFolderVariable = "TMP";
// The state folder lies below the local application data folder.
const char* const kStateFolderVariable = "LOCALAPPDATA";

namespace {

// The C library keeps its own copy of the environment; _wputenv_s changes
// both that copy and the process's, so getenv and GetEnvironmentVariableW
// agree afterwards. Values are UTF-8 so that any folder name fits.
void SetBoth(const std::string& name, const std::wstring& value) {
    _wputenv_s(platform::Utf8ToWide(name).c_str(), value.c_str());
}

} // namespace

ScopedEnv::ScopedEnv(std::string name) : m_name(std::move(name)) {
    if (const wchar_t* old = _wgetenv(platform::Utf8ToWide(m_name).c_str())) {
        m_saved = platform::WideToUtf8(old);
    }
}

ScopedEnv::~ScopedEnv() {
    if (m_saved) {
        Set(*m_saved);
    } else {
        Unset();
    }
}

void ScopedEnv::Set(const std::string& value) const {
    SetBoth(m_name, platform::Utf8ToWide(value));
}

void ScopedEnv::SetPath(const std::filesystem::path& value) const {
    SetBoth(m_name, value.native());
}

// An empty value removes the variable on Windows.
void ScopedEnv::Unset() const {
    SetBoth(m_name, std::wstring());
}

void ClearProgramVariables() {
    // The names are gathered first: removing one changes the block walked.
    std::vector<std::wstring> names;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            if (text.starts_with(L"TUNEBRISK_") && !text.starts_with(L"TUNEBRISK_TEST_")) {
                names.emplace_back(text.substr(0, text.find(L'=')));
            }
        }
        FreeEnvironmentStringsW(block);
    }
    for (const std::wstring& name : names) {
        _wputenv_s(name.c_str(), L"");
    }
}
