/*
 * Maps both device names to host paths, checks source and target, and moves with one host rename,
 * which swaps an existing target atomically. A write-through move syncs the file before the rename
 * and the target's folder after it.
 */
#include "platform/file_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/system.h"

namespace {

bool sync_path(const std::string& host_path, int flags) {
    int fd = ::open(host_path.c_str(), flags);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// "/x/a.bin" gives "/x", "/a.bin" gives "/", and a bare "a.bin" gives the current folder.
std::string parent_folder(const std::string& host_path) {
    size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host_path.substr(0, slash);
}

}  // namespace

void host_sync_folder_of(const std::string& host_path) { sync_path(parent_folder(host_path), O_RDONLY | O_DIRECTORY); }

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    if (!lpExistingFileName || !lpNewFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string from, to;
    if (!device_path_to_host(lpExistingFileName, &from) || !device_path_to_host(lpNewFileName, &to)) return FALSE;
    struct stat st;
    // lstat looks at a link itself, so a link whose target is gone still counts as an existing
    // file.
    if (::lstat(from.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING) && ::lstat(to.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // The data must be on the disk first, or a power cut could leave the new name with incomplete
    // contents. A failure here leaves both names untouched.
    if ((dwFlags & MOVEFILE_WRITE_THROUGH) && !sync_path(from, O_RDONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (dwFlags & MOVEFILE_WRITE_THROUGH) host_sync_folder_of(to);
    return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    return MoveFileExW(lpExistingFileName, lpNewFileName, 0);
}
