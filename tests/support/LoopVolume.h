#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A real volume of a Windows filesystem for tests: a small image file, made
// with the filesystem's own formatting tool, attached to a loop device and
// mounted through the filesystem's driver in user space (exfat-fuse,
// fusefat, ntfs-3g), as a USB stick or a Windows disk is on a desktop.
//
// This needs root (to attach and mount), /dev/fuse, loop devices and the
// tools of the Debian packages exfat-fuse, exfatprogs, fusefat, dosfstools
// and ntfs-3g. Where any is missing, Ready() is false and SkipReason() says
// which. The volume is unmounted and its device detached when the object
// goes, also after a failed test; every wait on a tool has a deadline.
class LoopVolume {
public:
    enum class Kind { ExFat, Fat32, Ntfs };

    explicit LoopVolume(Kind kind, int megabytes = 64);
    ~LoopVolume();
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;

    bool Ready() const { return m_mounted; }
    const std::string& SkipReason() const { return m_skipReason; }
    // The root folder of the mounted volume.
    const std::filesystem::path& Root() const { return m_mountPoint; }
    const std::string& Device() const { return m_device; }

    // Unmounts the volume and mounts it again, as when a stick is pulled out
    // and plugged in; with anotherDevice it comes back on another loop
    // device, as on another port. False when that failed.
    bool Replug(bool anotherDevice);

    static const char* Name(Kind kind);

private:
    bool Attach(std::string& device);
    bool Mount();
    void Unmount();
    void Detach(const std::string& device);

    Kind m_kind;
    std::filesystem::path m_folder; // holds the image and the mount point
    std::filesystem::path m_image;
    std::filesystem::path m_mountPoint;
    std::string m_device;
    bool m_mounted = false;
    std::string m_skipReason;
};

// Runs a program with the arguments and waits at most the given seconds; its
// output is kept in output. The exit status, or -1 when it could not be run
// or had to be killed.
int RunTool(const std::vector<std::string>& args, std::string& output, int seconds = 60);
