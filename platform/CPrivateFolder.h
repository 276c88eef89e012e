#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// A folder of this process alone for its temporary files. No other user can
// read it, block its name in advance or plant a link in its place, and no
// other run of the same user meets it, so two runs at once never collide.
//
// On POSIX it is made below "$XDG_RUNTIME_DIR/tunebrisk" when the runtime
// folder is set and belongs to the user alone, otherwise below
// "tunebrisk-<user id>" in the temporary folder; such a folder that already
// exists is used only when it is a real folder of the user with access for
// the user alone, and when it is not, a fresh folder of a name nobody can
// guess is made in the temporary folder instead. On Windows the user's
// temporary folder is private already, and the folder is made inside it.
class CPrivateFolder {
public:
    CPrivateFolder() = default;
    ~CPrivateFolder();
    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;

    // Makes a new folder; one made earlier by this object is removed first.
    std::error_code Create();
    // Empty before Create and after Remove.
    const std::filesystem::path& Path() const { return m_path; }
    // Removes the folder once what was put into it is gone; a folder that
    // still holds something is left and forgotten.
    void Remove();

private:
    std::filesystem::path m_path;
};

} // namespace platform
