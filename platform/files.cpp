/*
 * Maps device paths onto host files and builds Win32-style file calls on that mapping. A path is
 * split into checked names, a mount or the device root supplies the host base, and the remaining
 * names are looked up on disk without regard to case, with links held inside that base. Opening,
 * deleting, reading attributes, making folders and listing go through this mapping before they
 * touch the host. Mounts and open listings are shared state under one mutex. Failures are reported
 * through the last error, and for streams through errno as well.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/device.h"
#include "platform/service_reset.h"
#include "platform/text.h"

namespace {

using Parts = std::vector<std::wstring>;

// device_mount stores the host side already resolved by real_path, which the prefix test in
// inside() relies on. It also refuses an empty parts list, because that would match every path and
// hide the device root.
struct Mount {
    Parts parts;       // the device folder, as given
    std::string host;  // real host folder
};

// One open listing. FindFirstFileW fills the entries in full, so FindNextFileW walks a snapshot
// and does not see files added or removed since.
struct FindState {
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

// Guards mounts, finds and next_find. It is not recursive and resolve() locks it, so code that
// holds it must not call resolve() or device_path_to_host().
std::mutex files_mutex;
std::vector<Mount> mounts;  // longest first, so the deepest mount wins
std::map<uintptr_t, FindState> finds;
uintptr_t next_find = 0x20000;

// Compares only the first count names, and a list shorter than count does not match. With count 1,
// a mount at "\Games" covers "\games\a.bin" but not the root, whose list is empty.
bool same_parts(const Parts& a, const Parts& b, size_t count) {
    if (a.size() < count || b.size() < count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!wide_iequal(a[i], b[i])) return false;
    return true;
}

// A name the device file system allows, and that reaches the host unchanged. Names of dots and
// names ending in a dot or space are refused: the device would read them as other names.
// The host's limit of 255 counts bytes of the encoded name.
bool valid_name(std::wstring_view name, bool wildcards = false) {
    if (name.empty() || name.size() > 255) return false;
    for (wchar_t c : name) {
        if (uint32_t(c) < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'"' || c == L'<' ||
            c == L'>' || c == L'|')
            return false;
        if (!wildcards && (c == L'*' || c == L'?')) return false;
    }
    if (name.back() == L'.' || name.back() == L' ') return false;
    // A name can pass the length test above and still fail here: 100 characters of three bytes
    // each encode to 300 bytes.
    std::string utf8;
    return utf8_from_wide(name, &utf8) && utf8.size() <= 255;
}

// Splits a device path into names; "." parts vanish, ".." and bad names refuse the whole path.
bool split(std::wstring_view path, Parts* parts) {
    parts->clear();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring_view::npos) end = path.size();
        const std::wstring_view name = path.substr(start, end - start);
        start = end + 1;
        // Leading, doubled and trailing separators give empty names, so "\Games\" and "Games"
        // split alike, and an empty path gives no names, which stands for the root. A ".." gets
        // past this line and is refused by valid_name for its final dot.
        if (name.empty() || name == L".") continue;
        if (!valid_name(name)) return false;
        parts->emplace_back(name);
    }
    return true;
}

// Follows all links and needs the whole path to exist; a dangling link or a missing part gives
// nullopt.
std::optional<std::string> real_path(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

// Both paths must already be resolved. The separator check keeps "/srv/games2" from counting as
// inside "/srv/games", though the prefix matches. The base "/" is handled apart because it already
// ends in the separator.
bool inside(const std::string& path, const std::string& base) {
    if (base == "/") return true;
    return path == base || (path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
                            path[base.size()] == '/');
}

// The entry of `folder` named `name` without regard to case, exact spelling first.
std::optional<std::string> find_entry(const std::string& folder, const std::wstring& name) {
    const std::string exact = utf8_from_wide(name);
    struct stat st;
    // lstat rather than stat, so a dangling link counts as an existing entry. resolve() then
    // refuses it; reported as missing, it would be appended as a new name and a creating open
    // could follow it.
    if (::lstat((folder + "/" + exact).c_str(), &st) == 0) return exact;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    const std::wstring want = wide_fold(name);
    while (dirent* e = ::readdir(dir)) {
        std::wstring w;
        // Among several spellings the smallest in byte order wins, so the result does not depend
        // on the order readdir gives. With "Demo.bin" and "DEMO.bin" on disk, "demo.bin" finds
        // "DEMO.bin".
        if (wide_from_utf8(e->d_name, &w) && wide_fold(w) == want && (!best || *best > e->d_name)) best = e->d_name;
    }
    ::closedir(dir);
    return best;
}

// Maps names below the device root or a mount to a host path, resolving every existing part so
// nothing leads outside; the parts that do not exist yet are appended as they are.
bool resolve(const Parts& parts, std::string* out) {
    std::string base;
    size_t used = 0;
    {
        std::lock_guard lock(files_mutex);
        // The first match is the deepest, since the list is sorted by length. With mounts at "\A"
        // and "\A\B", the path "\A\B\x" takes the second one with used = 2, and only "x" is left
        // to look up.
        for (const Mount& m : mounts) {
            if (same_parts(parts, m.parts, m.parts.size())) {
                base = m.host;
                used = m.parts.size();
                break;
            }
        }
    }
    // An empty base means that no mount matched, as a resolved host folder has at least "/". The
    // device root itself must exist.
    if (base.empty()) {
        auto root = device().root.empty() ? std::nullopt : real_path(device().root);
        if (!root) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        base = *root;
    }
    std::string cur = base;
    for (size_t i = used; i < parts.size(); ++i) {
        auto entry = find_entry(cur, parts[i]);
        if (!entry) {
            // Nothing below a missing entry can exist either, so the rest is appended without a
            // lookup. If only "games" is on disk, "\Games\New\a.txt" becomes "games/New/a.txt"
            // below the base. split() has refused separators and ".." in these names, so the tail
            // cannot climb out.
            for (; i < parts.size(); ++i) {
                cur += '/';
                cur += utf8_from_wide(parts[i]);
            }
            break;
        }
        std::string next = cur == "/" ? std::string() : cur;
        next += '/';
        next += *entry;
        struct stat st;
        // Each link is checked as it is met, against the base of this path: a link inside a mount
        // may not lead to the device root or to another mount. After that the walk goes on from
        // the resolved target, which keeps cur free of links.
        if (::lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            auto target = real_path(next);
            if (!target || !inside(*target, base)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return false;
            }
            cur = *target;
        } else {
            cur = next;
        }
    }
    *out = cur;
    return true;
}

// A variable that is unset, empty or relative is passed over in favour of HOME, which must be
// absolute too. Otherwise the result is empty.
std::string env_folder(const char* variable, const char* below_home) {
    const char* v = std::getenv(variable);
    if (v && v[0] == '/') return std::string(v) + "/vexo";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + below_home + "/vexo";
    return {};
}

// The default also covers EISDIR and EINVAL, which host_open_regular gives for things that are not
// regular files.
DWORD error_from_errno(int e) {
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
    }
}

FILETIME file_time(const struct timespec& t) {
    // 100 ns steps from 1601 to 1970, then the host's time.
    const uint64_t v = (uint64_t(t.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(t.tv_nsec) / 100;
    // The 64-bit count is split into halves, low one first. A time before 1970 works too: -1
    // second wraps in the unsigned sum to 11644473599 seconds after 1601.
    return FILETIME{DWORD(v), DWORD(v >> 32)};
}

// Expects a host path from resolve(). The name is only copied into the result, and it must leave
// room for the terminating zero in cFileName. On failure *d is left untouched.
bool fill_find_data(const std::string& host, const std::wstring& name, WIN32_FIND_DATAW* d) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || name.size() >= size_t(MAX_PATH)) return false;
    *d = WIN32_FIND_DATAW{};
    d->dwFileAttributes = S_ISDIR(st.st_mode)                 ? FILE_ATTRIBUTE_DIRECTORY
                          : !S_ISREG(st.st_mode)               ? FILE_ATTRIBUTE_DEVICE
                          : ::access(host.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL
                                                              : FILE_ATTRIBUTE_READONLY;
    d->ftCreationTime = d->ftLastAccessTime = d->ftLastWriteTime = file_time(st.st_mtim);
    const uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    // A file of 5 GiB (0x140000000) gives high 1 and low 0x40000000.
    d->nFileSizeHigh = DWORD(size >> 32);
    d->nFileSizeLow = DWORD(size);
    std::copy(name.begin(), name.end(), d->cFileName);
    d->cFileName[name.size()] = 0;
    return true;
}

}  // namespace

bool device_path_to_host(LPCWSTR device_path, std::string* host_path) {
    Parts parts;
    // split() sets no last error, so it is set here; resolve() sets its own.
    if (!device_path || !split(device_path, &parts)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return resolve(parts, host_path);
}

bool device_mount(LPCWSTR device_folder, const std::string& host_folder) {
    Parts parts;
    auto host = real_path(host_folder);
    struct stat st;
    if (!device_folder || !split(device_folder, &parts) || parts.empty() || !host ||
        ::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The folders that lead to the mount point exist, so a listing reaches it.
    for (size_t n = 1; n < parts.size(); ++n) {
        std::string prefix;
        if (resolve(Parts(parts.begin(), parts.begin() + ptrdiff_t(n)), &prefix)) ::mkdir(prefix.c_str(), 0777);
    }
    std::lock_guard lock(files_mutex);
    // Mounting the same device folder again, in whatever case, replaces the earlier mount.
    std::erase_if(mounts, [&](const Mount& m) { return m.parts.size() == parts.size() && same_parts(m.parts, parts, parts.size()); });
    mounts.push_back(Mount{parts, *host});
    std::stable_sort(mounts.begin(), mounts.end(),
                     [](const Mount& a, const Mount& b) { return a.parts.size() > b.parts.size(); });
    return true;
}

std::string host_config_folder() { return env_folder("XDG_CONFIG_HOME", "/.config"); }
std::string host_data_folder() { return env_folder("XDG_DATA_HOME", "/.local/share"); }
std::string default_device_root() {
    const std::string data = host_data_folder();
    // An empty data folder stays empty, so that the root does not become "/device" on the host.
    return data.empty() ? data : data + "/device";
}

FILE* _wfopen(LPCWSTR filename, LPCWSTR mode) {
    std::string narrow_mode;
    for (const wchar_t* m = mode; m && *m; ++m) {
        if (!std::wcschr(L"rwa+bt", *m)) {
            errno = EINVAL;
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // The 't' is dropped here, so "rt" reaches fdopen as "r".
        if (*m != L't') narrow_mode += char(*m);
    }
    // The empty test must come first: strchr would find the terminating zero of "rwa" and accept
    // an empty mode. A null mode ends up here as an empty one.
    const bool known = !narrow_mode.empty() && std::strchr("rwa", narrow_mode[0]);
    std::string host;
    if (!known || !device_path_to_host(filename, &host)) {
        errno = known ? EACCES : EINVAL;
        return nullptr;
    }
    const bool update = narrow_mode.find('+') != std::string::npos;
    // "rb" gives O_RDONLY, "wb" gives O_WRONLY | O_CREAT, and "a+" gives O_RDWR | O_CREAT |
    // O_APPEND. O_TRUNC is left out on purpose, as the emptying is done on the open descriptor
    // below.
    int flags = update ? O_RDWR : narrow_mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (narrow_mode[0] != 'r') flags |= O_CREAT;
    if (narrow_mode[0] == 'a') flags |= O_APPEND;
    const int fd = host_open_regular(host, flags);
    if (fd < 0) {
        SetLastError(error_from_errno(errno));
        return nullptr;
    }
    // Truncated only once known to be a regular file.
    FILE* f = narrow_mode[0] == 'w' && ::ftruncate(fd, 0) != 0 ? nullptr : ::fdopen(fd, narrow_mode.c_str());
    if (!f) {
        // Kept aside because close may change errno. Without a stream nothing else owns the
        // descriptor, so it is closed here.
        const int error = errno;
        ::close(fd);
        errno = error;
        SetLastError(error_from_errno(error));
    }
    return f;
}

int host_open_regular(const std::string& host_path, int flags) {
    // Opened without blocking, so that a FIFO with no writer cannot hang the open, then looked
    // at: only a regular file is handed out, and it then blocks as files do.
    const int fd = ::open(host_path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0) error = errno;
    else if (!S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
    if (error) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
    std::string host;
    if (!device_path_to_host(lpFileName, &host)) return FALSE;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // unlink is not tried on a folder, so this call does not remove folders, the device root
    // included.
    if (S_ISDIR(st.st_mode) || ::unlink(host.c_str()) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
    std::string host;
    WIN32_FIND_DATAW d;
    if (!device_path_to_host(lpFileName, &host)) return INVALID_FILE_ATTRIBUTES;
    if (!fill_find_data(host, L"", &d)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return d.dwFileAttributes;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, SECURITY_ATTRIBUTES*) {
    std::string host;
    if (!device_path_to_host(lpPathName, &host)) return FALSE;
    if (::mkdir(host.c_str(), 0777) != 0) {
        // For mkdir, ENOENT means that a parent folder is missing, so it is reported as a path
        // error rather than a file error.
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR lpFileName, WIN32_FIND_DATAW* lpFindFileData) {
    const std::wstring pattern_path = lpFileName ? lpFileName : L"";
    const size_t slash = pattern_path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"" : pattern_path.substr(0, slash);
    // "\Games\*.BIN" splits into folder "\Games" and pattern "*.bin"; without a separator the
    // folder is empty, which means the root. The pattern is folded once here to match the folded
    // keys of names.
    std::wstring pattern = wide_fold(slash == std::wstring::npos ? pattern_path : pattern_path.substr(slash + 1));
    if (pattern == L"*.*") pattern = L"*";
    Parts folder_parts;
    std::string host_folder;
    // Wildcards are allowed in the pattern only, since split() refuses them in the folder. A path
    // that ends in a separator leaves an empty pattern and is refused as well.
    if (!lpFindFileData || !valid_name(pattern, true) || !split(folder, &folder_parts)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (!resolve(folder_parts, &host_folder) || ::stat(host_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Names by folded spelling, so a mount hides the host folder it stands over.
    std::map<std::wstring, std::wstring> names;
    if (DIR* dir = ::opendir(host_folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::wstring name;
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..") && wide_from_utf8(e->d_name, &name) &&
                valid_name(name))
                names.emplace(wide_fold(name), name);
        }
        ::closedir(dir);
    }
    {
        // The lock ends with this block, as the loop below calls resolve(). Only mounts directly
        // below the listed folder are added; assigning by key replaces a host entry of the same
        // folded name, where emplace would keep it.
        std::lock_guard lock(files_mutex);
        for (const Mount& m : mounts)
            if (m.parts.size() == folder_parts.size() + 1 && same_parts(m.parts, folder_parts, folder_parts.size()))
                names[wide_fold(m.parts.back())] = m.parts.back();
    }
    FindState state;
    for (const auto& [folded, name] : names) {
        if (!wide_wildcard_match(pattern, folded)) continue;
        Parts entry_parts = folder_parts;
        entry_parts.push_back(name);
        std::string host;
        WIN32_FIND_DATAW d;
        // Resolving each entry again leads a mounted name to its host folder and drops links that
        // lead outside.
        if (resolve(entry_parts, &host) && fill_find_data(host, name, &d)) state.entries.push_back(d);
    }
    if (state.entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = state.entries[0];
    // Entry 0 has just been handed out, so FindNextFileW goes on from entry 1.
    state.next = 1;
    std::lock_guard lock(files_mutex);
    const uintptr_t h = next_find;
    next_find += 4;
    finds[h] = std::move(state);
    return reinterpret_cast<HANDLE>(h);
}

BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData) {
    std::lock_guard lock(files_mutex);
    auto it = finds.find(reinterpret_cast<uintptr_t>(hFindFile));
    if (it == finds.end() || !lpFindFileData) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FindState& s = it->second;
    if (s.next >= s.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = s.entries[s.next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    std::lock_guard lock(files_mutex);
    if (finds.erase(reinterpret_cast<uintptr_t>(hFindFile)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Drops mounts and open listings. next_find is not set back, so a handle from before the reset
// cannot match a listing opened after it; FindNextFileW and FindClose answer it with
// ERROR_INVALID_HANDLE.
void files_reset() {
    std::lock_guard lock(files_mutex);
    mounts.clear();
    finds.clear();
}
