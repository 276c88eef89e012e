/*
 * Works on files through open handles instead of paths, so a rename elsewhere cannot redirect an
 * operation to another object. A handle opened inside a held folder can then be classified,
 * renamed into a held folder or deleted. Native calls report an NTSTATUS, which is turned into a
 * Win32 code first and then into a portable error by Win32Error.
 */
#include "platform/Win32File.h"

#include "platform/Win32Error.h"

#include <cstddef>
#include <vector>
#include <winternl.h>

namespace platform {

bool DeleteOpenedFile(HANDLE handle, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes & ~FILE_ATTRIBUTE_READONLY;
        // Zero here would mean "leave the attributes unchanged", so a file whose only attribute is
        // read-only gets NORMAL instead.
        if (basic.FileAttributes == 0) {
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic))) {
            return false;
        }
    }
    // This only marks the file; it goes once its handles are closed.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof(disposition)) != 0;
}

bool IsLinkReparse(DWORD attributes, DWORD reparseTag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           IsReparseTagNameSurrogate(reparseTag);
}

std::optional<EntryInfo> EntryInfoOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // The tag is asked for reparse points only; otherwise it stays zero and IsLinkReparse answers
    // false from the attributes.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        !GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof(tag))) {
        return std::nullopt;
    }
    EntryInfo entry;
    // Links are tested before folders because a junction carries the directory attribute too.
    if (IsLinkReparse(info.dwFileAttributes, tag.ReparseTag)) {
        entry.kind = EntryKind::Link;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        entry.kind = EntryKind::Folder;
    } else if (GetFileType(handle) == FILE_TYPE_DISK &&
               (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0) {
        entry.kind = EntryKind::RegularFile;
    } else {
        entry.kind = EntryKind::Other;
    }
    entry.identity.volume = info.dwVolumeSerialNumber;
    entry.identity.file =
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return entry;
}

HANDLE OpenInFolder(HANDLE folder, NativeView name, ACCESS_MASK access, ULONG share,
                    ULONG disposition, ULONG options, bool& created, std::error_code& ec) {
    created = false;
    ec.clear();
    // UNICODE_STRING counts bytes in 16 bits: 32767 units make 0xFFFE and fit, while 32768 would
    // wrap to 0.
    if (name.size() * sizeof(wchar_t) > 0xFFFE) {
        ec = std::make_error_code(std::errc::filename_too_long);
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING text{};
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = INVALID_HANDLE_VALUE;
    // FILE_SYNCHRONOUS_IO_NONALERT requires SYNCHRONIZE access, hence both are added whatever the
    // caller passes.
    const NTSTATUS result = NtCreateFile(
        &handle, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
        disposition, options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result < 0) {
        ec = Win32Error(RtlNtStatusToDosError(result));
        return INVALID_HANDLE_VALUE;
    }
    // A disposition such as FILE_OPEN_IF succeeds either way, so only the status block tells a new
    // entry from an existing one.
    created = status.Information == FILE_CREATED;
    return handle;
}

// The native call, since the Win32 one may take the new name for a path of
// its own instead of a name inside the given folder.
std::error_code RenameIntoFolder(HANDLE file, HANDLE folder, NativeView name) {
    // The structure ends in a variable-length name. For "a.b" the buffer has 8 bytes after the
    // offset, the zeroed terminator included, while FileNameLength is 6.
    const std::size_t size =
        offsetof(FILE_RENAME_INFORMATION, FileName) + (name.size() + 1) * sizeof(wchar_t);
    std::vector<std::byte> buffer(size);
    auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    IO_STATUS_BLOCK status{};
    const NTSTATUS result =
        NtSetInformationFile(file, &status, info, static_cast<ULONG>(size), FileRenameInformation);
    if (result < 0) {
        return Win32Error(RtlNtStatusToDosError(result));
    }
    return {};
}

std::optional<std::wstring> PathOfHandle(HANDLE handle) {
    // Without a buffer the call returns the size including the terminator, with one the length
    // without it: 21, then 20 for a path of 20 units. A second result that is not smaller means
    // the path grew in between.
    const DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    if (needed == 0) {
        return std::nullopt;
    }
    std::wstring path(needed, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), needed, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= needed) {
        return std::nullopt;
    }
    path.resize(length);
    return path;
}

} // namespace platform
