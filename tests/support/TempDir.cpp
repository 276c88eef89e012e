#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

TempDir::TempDir() : TempDir(fs::temp_directory_path()) {}

// A random name made new with create_directory, which fails when the name is
// taken, works the same on every system.
TempDir::TempDir(const fs::path& parent) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    constexpr int kAttempts = 100;
    for (int i = 0; i < kAttempts; ++i) {
        const fs::path candidate =
            parent / ("tunebrisk-test-" + std::to_string(random() % 1000000000));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
        if (ec) {
            break;
        }
    }
    throw std::runtime_error("cannot make a temporary folder below the given folder");
}

TempDir::~TempDir() {
    // Tests may leave read-only folders behind; make them writable so that
    // nothing of ours stays in the temporary folder.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

fs::path TempDir::WriteFile(const fs::path& rel, std::string_view content) const {
    fs::path full = m_path / rel;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    // A full disk (a small /dev/shm, say) would otherwise leave a short file
    // that the test then takes for what it meant to write.
    EXPECT_TRUE(out.good()) << "cannot write " << content.size() << " bytes to " << full;
    return full;
}

fs::path TempDir::MakeFolder(const fs::path& rel) const {
    fs::path full = m_path / rel;
    fs::create_directories(full);
    return full;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> FindNamed(const fs::path& root, const fs::path& name) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == name) {
            found.push_back(it->path());
        }
    }
    return found;
}
