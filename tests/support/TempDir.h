#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A fresh folder below the system's temporary folder, removed with everything
// in it when the object goes away.
class TempDir {
public:
    TempDir();
    explicit TempDir(const std::filesystem::path& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return m_path / rel; }

    // Writes a file (creating its folders) and returns its full path.
    std::filesystem::path WriteFile(const std::filesystem::path& rel,
                                    std::string_view content) const;
    std::filesystem::path MakeFolder(const std::filesystem::path& rel) const;

private:
    std::filesystem::path m_path;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path);

// Every entry called name anywhere below root, links not followed; empty when
// root is missing.
std::vector<std::filesystem::path> FindNamed(const std::filesystem::path& root,
                                             const std::filesystem::path& name);
