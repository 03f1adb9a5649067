/*
 * Writes and renames host files so that a name switches from old contents to new in one step.
 * Device paths are first turned into host paths by device_path_to_host. A replacement is written
 * to a temporary file in the target's folder, synced and renamed into place, then the folder
 * itself is synced. Host failures travel in errno, which the device-facing functions turn into a
 * last error, so errno has to survive the clean-up.
 */
#include "platform/file_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/system.h"

namespace {

// fsync needs only an open descriptor, so read-only flags are enough, for folders as well as
// files.
bool sync_path(const std::string& host_path, int flags) {
    int fd = ::open(host_path.c_str(), flags);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// "/a/b.txt" gives "/a", "/b.txt" gives "/", and a bare "b.txt" gives ".".
std::string parent_folder(const std::string& host_path) {
    size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host_path.substr(0, slash);
}

std::atomic<unsigned> temp_counter{0};

// write may take only part of the data, so the loop goes on from where it stopped; a signal that
// interrupts it is no failure.
bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

bool host_replace_file(const std::string& host_path, const void* data, size_t size) {
    if (host_path.empty() || (!data && size)) {
        errno = EINVAL;
        return false;
    }
    std::string target = host_path;
    struct stat st;
    const bool exists = ::stat(host_path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // A link is followed, so that the file it names is replaced and the link stays.
    char resolved[PATH_MAX];
    if (exists && ::lstat(host_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (!::realpath(host_path.c_str(), resolved)) return false;
        target = resolved;
        ::stat(target.c_str(), &st);
    }
    const std::string folder = parent_folder(target) + "/";
    std::string temp;
    int fd = -1;
    // O_EXCL refuses a name already in use; only then is the next counter value tried, up to 100
    // times.
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        temp = folder + ".vexo-" + std::to_string(::getpid()) + "-" + std::to_string(temp_counter++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The umask may have cut the mode given to open, so the old file's permission bits are set
    // explicitly.
    if (exists) ::fchmod(fd, st.st_mode & 07777);
    bool ok = write_all(fd, data, size) && ::fsync(fd) == 0;
    // Kept now because close and unlink below may overwrite errno, which device_replace_file
    // reads.
    int error = errno;
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false, error = errno;
    if (!ok) {
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    host_sync_folder_of(target);
    return true;
}

bool device_replace_file(LPCWSTR device_path, const void* data, size_t size) {
    std::string host;
    if (!device_path_to_host(device_path, &host)) return false;
    if (host_replace_file(host, data, size)) return true;
    SetLastError(errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
    return false;
}

void host_sync_folder_of(const std::string& host_path) { sync_path(parent_folder(host_path), O_RDONLY | O_DIRECTORY); }

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    if (!lpExistingFileName || !lpNewFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string from, to;
    if (!device_path_to_host(lpExistingFileName, &from) || !device_path_to_host(lpNewFileName, &to)) return FALSE;
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING) && ::lstat(to.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // The data is synced before the rename, so the new name cannot reach the disk ahead of its
    // contents.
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
