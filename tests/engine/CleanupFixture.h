#pragma once

#include "engine/CTrackOrganizer.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

// A source tree below a temporary folder for the clean-up tests.
class CleanupTest : public ::testing::Test {
protected:
    // Folders end in "/", everything else is a file.
    void Make(std::initializer_list<const char*> entries) {
        for (const char* rel : entries) {
            const std::string text(rel);
            if (text.empty() || text.ends_with('/')) {
                tmp.MakeFolder("src/" + text);
            } else {
                tmp.WriteFile("src/" + text, "data");
            }
        }
    }
    std::filesystem::path Src(const char* rel = "") const { return tmp / "src" / rel; }
    bool Exists(const char* rel) const {
        return std::filesystem::exists(std::filesystem::symlink_status(Src(rel)));
    }

    TempDir tmp;
};
