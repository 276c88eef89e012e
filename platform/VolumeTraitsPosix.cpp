#include "platform/UniqueFdPosix.h"
#include "platform/VolumeTraits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// The filesystem types as the kernel reports them.
constexpr unsigned long kMsdosMagic = 0x4d44;
constexpr unsigned long kExfatMagic = 0x2011BAB0;
constexpr unsigned long kNtfsMagic = 0x5346544e;
constexpr unsigned long kNtfs3Magic = 0x7366746e;
constexpr unsigned long kCifsMagic = 0xFF534D42;
constexpr unsigned long kSmb2Magic = 0xFE534D42;
constexpr unsigned long kSmbMagic = 0x517B;
constexpr unsigned long kFuseMagic = 0x65735546;

constexpr std::int64_t kSecond = 1000000000;

VolumeTraits TraitsOfKind(VolumeKind kind) {
    VolumeTraits traits;
    traits.kind = kind;
    if (kind == VolumeKind::Other) {
        return traits;
    }
    traits.windowsNames = true;
    traits.caseInsensitive = true;
    traits.keepsPermissions = false;
    switch (kind) {
    case VolumeKind::Fat:
    case VolumeKind::WindowsAny:
        traits.timeStep = 2 * kSecond;
        break;
    case VolumeKind::ExFat:
        traits.timeStep = kSecond / 100;
        break;
    default:
        traits.timeStep = 100;
        break;
    }
    return traits;
}

struct MountEntry {
    std::string id;
    std::string type;
    std::string source;
};

// The mount table's line for the device, as this process sees it.
std::optional<MountEntry> FindMount(dev_t device) {
    std::ifstream table("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        std::string numbers;
        fields >> id >> parent >> numbers;
        if (numbers != wanted) {
            continue;
        }
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) {
            return std::nullopt;
        }
        MountEntry entry;
        entry.id = id;
        std::istringstream rest(line.substr(dash + 3));
        rest >> entry.type >> entry.source;
        return entry;
    }
    return std::nullopt;
}

// A block device behind a filesystem in user space says what it holds in
// its first sector. Nothing when the device cannot be read (a user without
// the right to read disks).
std::optional<VolumeKind> KindFromBootSector(const std::string& device) {
    UniqueFd fd(open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    std::array<char, 512> sector{};
    if (!fd.IsOpen() ||
        pread(fd.Get(), sector.data(), sector.size(), 0) != static_cast<ssize_t>(sector.size())) {
        return std::nullopt;
    }
    const std::string_view oem(sector.data() + 3, 8);
    if (oem == "NTFS    ") {
        return VolumeKind::Ntfs;
    }
    if (oem == "EXFAT   ") {
        return VolumeKind::ExFat;
    }
    if (std::string_view(sector.data() + 82, 5) == "FAT32" ||
        std::string_view(sector.data() + 54, 3) == "FAT") {
        return VolumeKind::Fat;
    }
    return VolumeKind::Other;
}

// Looked at once per mount: a device's first sector does not change while
// it is mounted.
VolumeKind KindOfBlockMount(const MountEntry& mount) {
    static std::mutex lock;
    static std::map<std::string, VolumeKind> known;
    const std::string key = mount.id + " " + mount.source;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (const auto found = known.find(key); found != known.end()) {
            return found->second;
        }
    }
    const VolumeKind kind = KindFromBootSector(mount.source).value_or(VolumeKind::WindowsAny);
    const std::lock_guard<std::mutex> guard(lock);
    known[key] = kind;
    return kind;
}

// The mount table is read at most once a second per device: a copy onto a
// stick asks for every song, and the table is rebuilt by the kernel for each
// read. A second is short enough that a volume mounted anew under the same
// device number is seen for what it is before long.
std::optional<MountEntry> RecentMount(dev_t device) {
    struct Known {
        std::chrono::steady_clock::time_point seen;
        std::optional<MountEntry> mount;
    };
    static std::mutex lock;
    static std::map<dev_t, Known> known;
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (const auto found = known.find(device);
            found != known.end() && now - found->second.seen < std::chrono::seconds(1)) {
            return found->second.mount;
        }
    }
    std::optional<MountEntry> mount = FindMount(device);
    const std::lock_guard<std::mutex> guard(lock);
    known[device] = Known{now, mount};
    return mount;
}

VolumeTraits TraitsOfFuse(dev_t device) {
    const auto mount = RecentMount(device);
    if (!mount) {
        return {};
    }
    if (mount->type == "fuseblk") {
        return TraitsOfKind(KindOfBlockMount(*mount));
    }
    std::string type = mount->type;
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (type.find("exfat") != std::string::npos) {
        return TraitsOfKind(VolumeKind::ExFat);
    }
    if (type.find("ntfs") != std::string::npos) {
        return TraitsOfKind(VolumeKind::Ntfs);
    }
    if (type.find("smb") != std::string::npos || type.find("cifs") != std::string::npos) {
        return TraitsOfKind(VolumeKind::Share);
    }
    if (type.find("fat") != std::string::npos) {
        VolumeTraits traits = TraitsOfKind(VolumeKind::Fat);
        // fusefat stamps a file with the time of its rename and stores no
        // name beyond ASCII.
        traits.renameSetsTime = type == "fuse.fusefat";
        traits.asciiNamesOnly = type == "fuse.fusefat";
        return traits;
    }
    return {};
}

VolumeTraits TraitsOf(const struct statfs& volume, const struct stat& entry) {
    switch (static_cast<unsigned long>(volume.f_type)) {
    case kMsdosMagic:
        return TraitsOfKind(VolumeKind::Fat);
    case kExfatMagic:
        return TraitsOfKind(VolumeKind::ExFat);
    case kNtfsMagic:
    case kNtfs3Magic:
        return TraitsOfKind(VolumeKind::Ntfs);
    case kCifsMagic:
    case kSmb2Magic:
    case kSmbMagic:
        return TraitsOfKind(VolumeKind::Share);
    case kFuseMagic:
        return TraitsOfFuse(entry.st_dev);
    default:
        return {};
    }
}

} // namespace

VolumeTraits TraitsOfPath(const std::filesystem::path& path) {
    struct statfs volume {};
    struct stat entry {};
    if (statfs(path.c_str(), &volume) != 0 || stat(path.c_str(), &entry) != 0) {
        return {};
    }
    return TraitsOf(volume, entry);
}

VolumeTraits TraitsOfHandle(std::intptr_t handle) {
    const int fd = static_cast<int>(handle);
    struct statfs volume {};
    struct stat entry {};
    if (fstatfs(fd, &volume) != 0 || fstat(fd, &entry) != 0) {
        return {};
    }
    return TraitsOf(volume, entry);
}

} // namespace platform
