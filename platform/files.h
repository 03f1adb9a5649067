// The device file system: device paths ("\Storage Card\Games\demo.bin", "\Screen000.tga", or
// "zout.txt", relative to the root "\") mapped into host folders. The device root is
// DeviceModel.root; a host folder can be mounted as a device folder. Either "\" or "/"
// separates names; names compare without regard to case, as on the device. A device path never
// reaches outside its folder: ".." and names with ':' '*' '?' '"' '<' '>' '|' or control
// characters are refused, and every existing part of the path is resolved on the host, so a
// symbolic link that leads outside (or nowhere) is refused too.
#pragma once

#include <cstdio>
#include <string>

#include "platform/system.h"
#include "platform/wintypes.h"

struct SECURITY_ATTRIBUTES;

// files.cpp: path mapping and mounts.
// The host path for a device path, or false (last error ERROR_ACCESS_DENIED for a refused
// path, ERROR_PATH_NOT_FOUND when there is no device root). The last parts need not exist.
bool device_path_to_host(LPCWSTR device_path, std::string* host_path);
// Shows the host folder as a device folder ("\Storage Card"); the host folder must exist. The
// folders leading to the mount point are made in the device root. Mounts end at device_start.
bool device_mount(LPCWSTR device_folder, const std::string& host_folder);
// The host's per-user folders ($XDG_CONFIG_HOME or ~/.config, $XDG_DATA_HOME or
// ~/.local/share), each followed by "/vexo"; empty when neither the variable nor HOME is set.
std::string host_config_folder();
std::string host_data_folder();
// The default device root: host_data_folder() + "/device".
std::string default_device_root();

// files.cpp: C streams on device paths. Modes as fopen's ("rb", "wb", "w+b", ...). Null with
// errno EACCES and last error ERROR_ACCESS_DENIED for a refused path.
// Only regular files open: a FIFO, a device or a folder is refused at once (errno EINVAL or
// EISDIR, last error ERROR_ACCESS_DENIED), never waited on.
FILE* _wfopen(LPCWSTR filename, LPCWSTR mode);
// The same for a host path: a descriptor open with `flags` (open's, e.g. O_RDONLY) on a regular
// file, or -1 with errno set.
int host_open_regular(const std::string& host_path, int flags);

// files.cpp: files and folders.
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;  // a FIFO, socket or device: not to be opened
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
BOOL DeleteFileW(LPCWSTR lpFileName);
DWORD GetFileAttributesW(LPCWSTR lpFileName);
BOOL CreateDirectoryW(LPCWSTR lpPathName, SECURITY_ATTRIBUTES* lpSecurityAttributes);

// files.cpp: folder listing. The pattern's last part may hold '*' and '?' ("\Storage
// Card\*", "\Games\*.bin"; "*.*" matches every name). Entries come sorted by name without
// regard to case, folders and files together, never "." or ".."; mounted folders appear in
// their parent. Host names that cannot be device names, and links that lead outside, are left
// out. FindFirstFileW answers INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing
// matches, ERROR_PATH_NOT_FOUND when the folder does not exist; FindNextFileW answers FALSE with
// ERROR_NO_MORE_FILES after the last entry.
struct FILETIME {
    DWORD dwLowDateTime;  // 100 ns steps since 1601-01-01
    DWORD dwHighDateTime;
};
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
};
HANDLE FindFirstFileW(LPCWSTR lpFileName, WIN32_FIND_DATAW* lpFindFileData);
BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
