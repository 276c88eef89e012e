#pragma once

#include "tests/engine/UndoFixture.h"

#include <string>

// Albums as rippers and shops leave them, sorted with their companions.
namespace companions {

namespace fs = std::filesystem;

class CompanionRunTest : public undo::UndoTest {
protected:
    void RunCompanions(const std::wstring& folderRule, bool removeSources, bool companions = true) {
        m_page.answer = removeSources;
        ASSERT_TRUE(m_organizer.OpenPathList(&m_page));
        m_organizer.SetFolderRule(folderRule);
        m_organizer.SetRenameRule(L"%Artist - %Title");
        m_organizer.SetTargetFolder(m_target);
        m_organizer.SetTagOrder(true);
        m_organizer.SetCompanions(companions);
        m_outcome = SortThreadProc(m_organizer, m_page);
        m_organizer.Reset();
    }

    // One album of two songs with everything a ripper leaves beside them:
    // two covers, a folder of scans (with a folder inside), a cue sheet
    // naming both songs (CRLF line ends), a rip log and the lyrics of each.
    fs::path MakeAlbum(const fs::path& folder, const std::string& artist,
                       const std::string& album) {
        m_dir.WriteFile(folder / "01.mp3", MakeTaggedMp3("One", artist, album));
        m_dir.WriteFile(folder / "02.mp3", MakeTaggedMp3("Two", artist, album));
        m_dir.WriteFile(folder / "01.lrc", "[00:01]one " + album);
        m_dir.WriteFile(folder / "02.lrc", "[00:01]two " + album);
        m_dir.WriteFile(folder / "cover.jpg", "cover of " + album);
        m_dir.WriteFile(folder / "folder.jpg", "folder of " + album);
        m_dir.WriteFile(folder / "Scans" / "back.png", "back of " + album);
        m_dir.WriteFile(folder / "Scans" / "Booklet" / "page1.png", "page of " + album);
        m_dir.WriteFile(folder / "rip.log", "log of " + album);
        m_dir.WriteFile(folder / "album.cue",
                        "PERFORMER \"" + artist +
                            "\"\r\nFILE \"01.mp3\" MP3\r\n  TRACK 01 AUDIO\r\n"
                            "FILE \"02.mp3\" MP3\r\n  TRACK 02 AUDIO\r\n");
        return folder;
    }

    bool Logged(const std::wstring& part) const {
        return std::any_of(m_page.log.begin(), m_page.log.end(), [&](const std::wstring& line) {
            return line.find(part) != std::wstring::npos;
        });
    }

    static std::wstring Quoted(const fs::path& path) {
        return L"\"" + platform::PathToWide(path) + L"\"";
    }
};

} // namespace companions
