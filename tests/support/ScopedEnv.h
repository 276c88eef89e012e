#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Remembers an environment variable and puts its old value back (or removes
// it again) when the object goes away, so that a test can point the
// temporary folder at its own folder without touching the next test.
class ScopedEnv {
public:
    explicit ScopedEnv(std::string name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // The value is UTF-8 text; a path is given as its UTF-8 form.
    void Set(const std::string& value) const;
    void SetPath(const std::filesystem::path& value) const;
    void Unset() const;

private:
    std::string m_name;
    std::optional<std::string> m_saved;
};

// The variable through which the system's temporary folder is chosen.
extern const char* const kTempFolderVariable;
// The variable through which the user's state folder is chosen, where runs
// keep their journals.
extern const char* const kStateFolderVariable;

// Removes every variable of the caller's environment that would change what
// the program does: the TUNEBRISK_ ones (but TUNEBRISK_TEST_ ones, which say
// where the test command put what the tests need) and the user's runtime
// folder, so that every test starts from the same place wherever it runs.
void ClearProgramVariables();
