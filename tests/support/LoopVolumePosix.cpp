/*
 * Makes a sparse image file, formats it, attaches it to a loop device and mounts that through a
 * user-space driver, with each outside program run by RunTool under a deadline. The constructor
 * goes through these steps in order and stops at the first that fails, leaving the reason in
 * m_skipReason. The kernel's mount table, not a tool's exit status alone, decides whether the
 * volume counts as mounted. Teardown runs the other way: unmount, detach, then delete the folder.
 */
#include "tests/support/LoopVolume.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The two command lines are built from these parts: format, formatArgs, image; and mount,
// mountArgs, device, mount point. For Fat32 on /dev/loop3 the second becomes "fusefat -o rw+
// /dev/loop3 <folder>/mnt".
struct Tools {
    const char* format;
    std::vector<std::string> formatArgs; // before the image
    const char* mount;
    std::vector<std::string> mountArgs; // before the device
    const char* package;
};

Tools ToolsOf(LoopVolume::Kind kind) {
    switch (kind) {
    case LoopVolume::Kind::ExFat:
        return {"mkfs.exfat", {}, "mount.exfat-fuse", {}, "exfatprogs, exfat-fuse"};
    case LoopVolume::Kind::Fat32:
        return {"mkfs.vfat", {"-F", "32"}, "fusefat", {"-o", "rw+"}, "dosfstools, fusefat"};
    case LoopVolume::Kind::Ntfs:
        return {"mkntfs", {"-Q", "-F"}, "ntfs-3g", {}, "ntfs-3g"};
    }
    return {};
}

// Looks in fixed system folders rather than PATH, since the sbin folders are often not on it.
bool ToolExists(const std::string& name) {
    for (const char* folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        if (access((fs::path(folder) / name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The spaces around the path make it match a whole field of the table, so "/tmp/a/mnt" is not
// found in a line for "/tmp/a/mnt2".
bool IsMountPoint(const fs::path& folder) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    const std::string wanted = " " + folder.string() + " ";
    while (std::getline(table, line)) {
        if (line.find(wanted) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Waits until the mount table says the folder is mounted (or not).
bool WaitForMount(const fs::path& folder, bool mounted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (IsMountPoint(folder) != mounted) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

fs::path FreshFolder() {
    std::mt19937_64 random{std::random_device{}()};
    // create_directory gives false for a name that already exists, so a taken name just leads to
    // another draw. After 100 failures the result is an empty path.
    for (int i = 0; i < 100; ++i) {
        const fs::path candidate =
            fs::temp_directory_path() / ("tunebrisk-volume-" + std::to_string(random() % 1000000));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            return candidate;
        }
    }
    return {};
}

} // namespace

int RunTool(const std::vector<std::string>& args, std::string& output, int seconds) {
    output.clear();
    std::array<int, 2> pipeEnds{};
    if (args.empty() || pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        return -1;
    }
    // The pipe's own descriptors close on exec, but the copies made by dup2 do not, so the tool
    // keeps only its standard streams. Standard input comes from /dev/null, so a tool that asks a
    // question gets end of file instead of waiting for an answer.
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp failed. _exit leaves without running the parent's exit handlers
        // or flushing its copied stream buffers a second time; the caller sees status 127.
        _exit(127);
    }
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return -1;
    }
    // A daemon started by the tool (a driver in user space) may keep the
    // pipe open long after the tool itself is done, so the output is read
    // only while the tool runs, without blocking.
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    std::array<char, 4096> buffer{};
    for (;;) {
        ssize_t got = 0;
        // Ends at 0 (all writers closed) or -1 (nothing to read just now); neither means the tool
        // is done, which only waitpid tells.
        while ((got = read(pipeEnds[0], buffer.data(), buffer.size())) > 0) {
            output.append(buffer.data(), static_cast<std::size_t>(got));
        }
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Collects the killed child, so that it does not stay behind as a zombie.
            waitpid(child, &status, 0);
            close(pipeEnds[0]);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(pipeEnds[0]);
    // A tool ended by a signal has no exit status and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* LoopVolume::Name(Kind kind) {
    switch (kind) {
    case Kind::ExFat:
        return "exFAT";
    case Kind::Fat32:
        return "FAT32";
    case Kind::Ntfs:
        return "NTFS";
    }
    return "";
}

// Everything the volume needs is checked before anything is created. Each early return leaves
// m_mounted false, and the destructor copes with whatever was made up to then.
LoopVolume::LoopVolume(Kind kind, int megabytes) : m_kind(kind) {
    const Tools tools = ToolsOf(kind);
    if (geteuid() != 0) {
        m_skipReason = "attaching loop devices and mounting need root";
        return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        m_skipReason = "no /dev/fuse here, so no filesystem in user space can be mounted";
        return;
    }
    // Either one is enough: the control device or an existing first loop device.
    if (access("/dev/loop-control", R_OK | W_OK) != 0 && access("/dev/loop0", R_OK) != 0) {
        m_skipReason = "no loop devices here";
        return;
    }
    for (const char* tool : {tools.format, tools.mount, "losetup", "umount"}) {
        if (!ToolExists(tool)) {
            m_skipReason = std::string(tool) + " is missing (Debian packages: " + tools.package +
                           "; scripts/install-deps.sh installs them)";
            return;
        }
    }
    m_folder = FreshFolder();
    m_image = m_folder / "volume.img";
    m_mountPoint = m_folder / "mnt";
    std::error_code ec;
    fs::create_directory(m_mountPoint, ec);
    std::string output;
    // truncate does not create files, so a failure here leads to making an empty one first.
    if (truncate(m_image.c_str(), 0) != 0) {
        std::ofstream(m_image).close();
    }
    // The cast comes before the shift, so that sizes from 2048 megabytes up do not overflow an
    // int; 64 becomes 67108864 bytes. The file is sparse and takes up disk space only as it is
    // written.
    if (truncate(m_image.c_str(), static_cast<off_t>(megabytes) << 20) != 0) {
        m_skipReason = "cannot make the image file";
        return;
    }
    std::vector<std::string> format = {tools.format};
    format.insert(format.end(), tools.formatArgs.begin(), tools.formatArgs.end());
    format.push_back(m_image.string());
    if (RunTool(format, output) != 0) {
        m_skipReason = std::string(tools.format) + " failed: " + output;
        return;
    }
    if (!Attach(m_device)) {
        m_skipReason = "no loop device could be attached";
        return;
    }
    if (!Mount()) {
        m_skipReason = std::string(tools.mount) + " did not mount the volume";
    }
}

LoopVolume::~LoopVolume() {
    // The device can be let go only after the filesystem on it is unmounted. Both calls do nothing
    // when the constructor stopped before setting the mount point or the device.
    Unmount();
    Detach(m_device);
    std::error_code ec;
    // If the unmount did not succeed, the folder stays, because remove_all would otherwise go into
    // the mounted volume and delete its files.
    if (!m_folder.empty() && !IsMountPoint(m_mountPoint)) {
        fs::remove_all(m_folder, ec);
    }
}

bool LoopVolume::Attach(std::string& device) {
    std::string output;
    if (RunTool({"losetup", "-f", "--show", m_image.string()}, output) != 0) {
        return false;
    }
    // losetup prints the device with a line end: "/dev/loop3\n" becomes "/dev/loop3".
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) {
        output.pop_back();
    }
    device = output;
    // RunTool mixes error output into the same text, so the result is taken as a device only when
    // it starts with "/dev/".
    return device.rfind("/dev/", 0) == 0;
}

bool LoopVolume::Mount() {
    const Tools tools = ToolsOf(m_kind);
    std::vector<std::string> mount = {tools.mount};
    mount.insert(mount.end(), tools.mountArgs.begin(), tools.mountArgs.end());
    mount.push_back(m_device);
    mount.push_back(m_mountPoint.string());
    std::string output;
    // The tool's success alone is not enough: the mount must also show up in the table within
    // WaitForMount's 20 seconds.
    m_mounted = RunTool(mount, output) == 0 && WaitForMount(m_mountPoint, true);
    return m_mounted;
}

void LoopVolume::Unmount() {
    // Asks the mount table instead of m_mounted, so a mount that appeared only after Mount gave up
    // is still removed.
    if (m_mountPoint.empty() || !IsMountPoint(m_mountPoint)) {
        m_mounted = false;
        return;
    }
    std::string output;
    sync();
    if (RunTool({"umount", m_mountPoint.string()}, output) != 0) {
        // Something still holds a file open there; the mount goes as soon as
        // that is closed.
        RunTool({"umount", "-l", m_mountPoint.string()}, output);
    }
    WaitForMount(m_mountPoint, false);
    m_mounted = false;
}

void LoopVolume::Detach(const std::string& device) {
    if (device.empty()) {
        return;
    }
    std::string output;
    // The driver in user space may still be letting go of the device just
    // after the unmount; detaching then only marks it, and the system
    // detaches it once the driver has closed it.
    RunTool({"losetup", "-d", device}, output);
}

bool LoopVolume::Replug(bool anotherDevice) {
    Unmount();
    if (anotherDevice) {
        std::string other;
        // The new device is attached while the old one is still held, so that "losetup -f" cannot
        // pick the old one again. When it fails, m_device keeps the old device for the destructor
        // to detach, and the volume stays unmounted.
        if (!Attach(other)) {
            return false;
        }
        Detach(m_device);
        m_device = other;
    } else {
        // The driver lets go of the device a moment after the unmount.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return Mount();
}
