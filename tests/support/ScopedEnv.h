#pragma once

#include <optional>
#include <string>

// Remembers an environment variable and puts its old value back (or removes
// it again) when the object goes away, so that a test can point TMPDIR at its
// own folder without touching the next test.
class ScopedEnv {
public:
    explicit ScopedEnv(std::string name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const std::string& value) const;

private:
    std::string m_name;
    std::optional<std::string> m_saved;
};
