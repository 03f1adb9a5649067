#include "platform/registry.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_move.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"

// The file, line by line: "Vexo registry 1"; then per key a line "[HKEY_LOCAL_MACHINE\Path]"
// followed by its values, "\"Name\"=dword:0000001e" or "\"Name\"=\"text\"" (text in UTF-8 with
// \\, \" and \u{hex} escapes); last the line "end", so a cut file is seen as damaged.

namespace {

// The type tells which field counts: number for REG_DWORD, text for REG_SZ.
struct Value {
    std::wstring name;  // as first written
    DWORD type = REG_NONE;
    DWORD number = 0;
    std::wstring text;
};

// Keys are not nested: a sub key is an entry of its own in the map, tied to its parent only by the
// start of its path.
struct Key {
    std::wstring path;                    // as first created
    std::map<std::wstring, Value> values;  // by folded name
};

constexpr const char* file_marker = "Vexo registry 1";
constexpr size_t registry_file_limit = 1 << 20;  // far beyond any registry the program writes
// In the order of the HKEY_ constants, as the handle less 0x80000000 is the index: 0x80000002
// gives HKEY_LOCAL_MACHINE.
constexpr const wchar_t* root_names[] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER",
                                         L"HKEY_LOCAL_MACHINE", L"HKEY_USERS"};

std::mutex registry_mutex;
std::string file_path;  // empty: the default
bool loaded = false;
// Memory holds changes the file lacks. Cleared only by a successful write or by registry_set_file.
bool dirty = false;
std::map<std::wstring, Key> keys;             // by folded path
// Paths and not Key pointers, so a handle is looked up afresh at each use.
std::map<uintptr_t, std::wstring> open_keys;  // handle -> folded path
uintptr_t next_handle = 0x1000;

// Empty when no configuration folder is known; the registry then works in memory only and writing
// fails.
std::string path_locked() {
    if (!file_path.empty()) return file_path;
    const std::string folder = host_config_folder();
    return folder.empty() ? std::string() : folder + "/registry.txt";
}

int hex_digit(char h) {
    return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
}

// Text of a quoted string with its escapes.
std::string quote(const std::wstring& text) {
    std::string out = "\"";
    for (wchar_t w : text) {
        const auto c = uint32_t(w);
        std::string utf8;
        if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F || !utf8_from_wide(std::wstring_view(&w, 1), &utf8)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%x}", c);
            out += buf;
        } else {
            out += utf8;
        }
    }
    return out + "\"";
}

// Reads a quoted string at s[i]; false on anything but a well-formed one.
bool unquote(const std::string& s, size_t& i, std::wstring* out) {
    if (i >= s.size() || s[i] != '"') return false;
    std::string plain;
    std::wstring text;
    auto flush = [&] {
        std::wstring w;
        if (!wide_from_utf8(plain, &w)) return false;
        text += w;
        plain.clear();
        return true;
    };
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            ++i;
            if (!flush()) return false;
            *out = std::move(text);
            return true;
        }
        if (c != '\\') {
            if (uint8_t(c) < 0x20) return false;
            plain += c;
            continue;
        }
        if (++i >= s.size()) return false;
        if (s[i] == '\\' || s[i] == '"') {
            plain += s[i];
        } else if (s[i] == 'u' && i + 1 < s.size() && s[i + 1] == '{') {
            const size_t close = s.find('}', i + 2);
            if (close == std::string::npos || close == i + 2 || close > i + 10) return false;
            uint32_t code = 0;
            for (size_t k = i + 2; k < close; ++k) {
                const int digit = hex_digit(s[k]);
                if (digit < 0) return false;
                code = code * 16 + uint32_t(digit);
            }
            if (!flush()) return false;
            text += wchar_t(code);
            i = close;
        } else {
            return false;
        }
    }
    return false;
}

// Paths are written to the file without escapes, so a part with a line break or one that cannot
// become UTF-8 must never get into keys. Empty parts are refused, which rules out doubled
// backslashes.
bool valid_key_part(std::wstring_view part) {
    if (part.empty() || part.size() > 255) return false;
    std::string utf8;
    for (wchar_t c : part)
        if (uint32_t(c) < 0x20) return false;
    return utf8_from_wide(part, &utf8);
}

// A key line's path, or nothing.
std::optional<std::wstring> key_line(const std::string& line) {
    std::wstring path;
    if (line.size() <= 2 || line.back() != ']' || !wide_from_utf8(line.substr(1, line.size() - 2), &path))
        return std::nullopt;
    const size_t slash = path.find(L'\\');
    const std::wstring root = path.substr(0, slash);
    bool known_root = false;
    for (const wchar_t* r : root_names) known_root |= root == r;
    if (!known_root) return std::nullopt;
    for (size_t start = slash; start != std::wstring::npos;) {
        const size_t next = path.find(L'\\', start + 1);
        if (!valid_key_part(path.substr(start + 1, next - start - 1))) return std::nullopt;
        start = next;
    }
    return path;
}

// A value line, or nothing.
std::optional<Value> value_line(const std::string& line) {
    size_t i = 0;
    Value v;
    if (!unquote(line, i, &v.name) || i >= line.size() || line[i] != '=') return std::nullopt;
    const std::string rest = line.substr(i + 1);
    if (rest.compare(0, 6, "dword:") == 0) {
        if (rest.size() != 14) return std::nullopt;
        for (size_t k = 6; k < rest.size(); ++k) {
            const int digit = hex_digit(rest[k]);
            if (digit < 0) return std::nullopt;
            v.number = v.number * 16 + DWORD(digit);
        }
        v.type = REG_DWORD;
        return v;
    }
    size_t j = 0;
    if (!unquote(rest, j, &v.text) || j != rest.size()) return std::nullopt;
    v.type = REG_SZ;
    return v;
}

struct Parsed {
    std::map<std::wstring, Key> keys;
    size_t bad_lines = 0;
};

// The registry from the file's text. A line that cannot be read is dropped (and with a key
// line, the values under it); only a file that is no registry or is cut short (no "end" as
// its last line) gives nothing. An empty file is an empty registry.
std::optional<Parsed> parse(const std::string& data) {
    Parsed result;
    if (data.empty()) return result;
    Key* current = nullptr;
    size_t pos = 0;
    bool first = true, ended = false;
    while (pos < data.size()) {
        const size_t nl = data.find('\n', pos);
        if (nl == std::string::npos) return std::nullopt;  // cut short
        std::string line = data.substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            if (line != file_marker) return std::nullopt;
            first = false;
        } else if (ended) {
            if (!line.empty()) ++result.bad_lines;
        } else if (line == "end") {
            ended = true;
        } else if (line.empty()) {
        } else if (line.front() == '[') {
            auto path = key_line(line);
            current = nullptr;
            if (!path) {
                ++result.bad_lines;
                continue;
            }
            Key& k = result.keys[wide_fold(*path)];
            if (k.path.empty()) k.path = *path;
            current = &k;
        } else {
            auto v = value_line(line);
            if (!current || !v || !current->values.try_emplace(wide_fold(v->name), *v).second) ++result.bad_lines;
        }
    }
    if (!ended) return std::nullopt;
    return result;
}

// Must write only what parse reads back. The maps are sorted by folded name, so the same contents
// give the same order each time.
std::string serialise() {
    std::string out = std::string(file_marker) + "\n";
    for (const auto& [folded, key] : keys) {
        out += "\n[" + utf8_from_wide(key.path) + "]\n";
        for (const auto& [vname, v] : key.values) {
            out += quote(v.name) + "=";
            if (v.type == REG_DWORD) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", v.number);
                out += buf;
            } else {
                out += quote(v.text);
            }
            out += "\n";
        }
    }
    return out + "end\n";
}

// Held while the file is read or replaced, so that two programs never interleave: the file
// left is always one writer's whole file.
class FileLock {
public:
    explicit FileLock(const std::string& path) : fd_(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// The first free name of "<path>.damaged", "<path>.damaged.2", ...: an earlier copy is never
// overwritten. `place` puts the file there and fails with EEXIST when the name is taken.
template <class Place>
std::string set_aside(const std::string& path, Place place) {
    for (int n = 1; n < 1000; ++n) {
        std::string aside = path + ".damaged";
        if (n > 1) aside += '.', aside += std::to_string(n);
        if (place(aside)) return aside;
        if (errno != EEXIST) break;
    }
    return {};
}

void load_locked() {
    if (loaded) return;
    loaded = true;
    keys.clear();
    const std::string path = path_locked();
    if (path.empty()) return;
    FileLock lock(path);
    const int fd = host_open_regular(path, O_RDONLY);
    if (fd < 0) {
        if (errno != ENOENT)
            std::fprintf(stderr, "vexo: cannot read registry file %s: %s; starting empty\n", path.c_str(),
                         std::strerror(errno));
        return;
    }
    // A file larger than any registry is not read whole: it is damaged.
    std::string data;
    bool read_error = false;
    char buf[4096];
    for (ssize_t n; data.size() <= registry_file_limit;) {
        n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            read_error = n < 0;
            break;
        }
        data.append(buf, size_t(n));
    }
    ::close(fd);
    auto parsed = read_error || data.size() > registry_file_limit ? std::nullopt : parse(data);
    if (parsed) {
        keys = std::move(parsed->keys);
        if (parsed->bad_lines == 0) return;
        // What could not be read is kept in a copy; the file itself stays until the next write.
        const std::string copy = set_aside(path, [&](const std::string& aside) {
            const int out = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (out < 0) return false;
            const bool ok = ::write(out, data.data(), data.size()) == ssize_t(data.size());
            ::close(out);
            if (!ok) ::unlink(aside.c_str());
            return ok;
        });
        std::fprintf(stderr, "vexo: registry file %s has %zu unreadable line(s), left out; a copy is kept as %s\n",
                     path.c_str(), parsed->bad_lines, copy.c_str());
        return;
    }
    // Kept aside, not overwritten: the user may still want what is in it.
    const std::string aside = set_aside(path, [&](const std::string& name) {
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
        // A file system without the no-replace rename: a second name, then the first one goes.
        if ((errno != EINVAL && errno != ENOSYS) || ::link(path.c_str(), name.c_str()) != 0) return false;
        ::unlink(path.c_str());
        return true;
    });
    if (aside.empty())
        std::fprintf(stderr, "vexo: registry file %s is damaged and cannot be set aside; starting empty\n", path.c_str());
    else
        std::fprintf(stderr, "vexo: registry file %s is damaged; starting empty, old file kept as %s\n", path.c_str(),
                     aside.c_str());
}

bool write_file_locked() {
    if (!dirty) return true;
    const std::string path = path_locked();
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string data = serialise();
    FileLock lock(path);
    if (!host_replace_file(path, data.data(), data.size())) {
        std::fprintf(stderr, "vexo: cannot write registry file %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    dirty = false;
    return true;
}

// The folded path of an open key or a root, or nothing.
std::optional<std::wstring> key_path_locked(HKEY h) {
    const auto v = reinterpret_cast<uintptr_t>(h);
    // Roots need no entry in open_keys: their handles are fixed and are valid without being
    // opened.
    if (v >= 0x80000000u && v <= 0x80000003u) return wide_fold(root_names[v - 0x80000000u]);
    auto it = open_keys.find(v);
    if (it == open_keys.end()) return std::nullopt;
    return it->second;
}

// On null, *error says why; on success it is left alone. The pointer is good only while the mutex
// is held.
Key* key_locked(HKEY h, LONG* error) {
    auto path = key_path_locked(h);
    if (!path) {
        *error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    auto it = keys.find(*path);
    if (it == keys.end()) {
        // A root exists even before anything is stored under it.
        const auto v = reinterpret_cast<uintptr_t>(h);
        if (v >= 0x80000000u && v <= 0x80000003u) {
            // Made on first use without setting dirty, so merely looking at a root does not cause
            // a write.
            Key& k = keys[*path];
            k.path = root_names[v - 0x80000000u];
            return &k;
        }
        *error = ERROR_FILE_NOT_FOUND;  // deleted by a reload
        return nullptr;
    }
    return &it->second;
}

// Opens (and with create, makes) parent\sub; the sub key's parts are checked first.
LONG open_key(HKEY parent, LPCWSTR sub, bool create, PHKEY result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Trailing backslashes are dropped, so "A\" means "A". A null or empty sub key opens the
    // parent itself under a new handle.
    std::wstring rest = sub ? sub : L"";
    while (!rest.empty() && rest.back() == L'\\') rest.pop_back();
    std::lock_guard lock(registry_mutex);
    load_locked();
    LONG error = ERROR_SUCCESS;
    Key* base = key_locked(parent, &error);
    if (!base) return error;
    std::wstring path = base->path;
    bool made = false;
    // For "A\B" start goes 0, 2, 4 and the loop ends past the size of 3. Nothing is created in
    // this pass, so a bad later part leaves no half-made path behind.
    for (size_t start = 0; !rest.empty() && start <= rest.size();) {
        size_t end = rest.find(L'\\', start);
        if (end == std::wstring::npos) end = rest.size();
        const std::wstring part = rest.substr(start, end - start);
        if (!valid_key_part(part)) return ERROR_INVALID_PARAMETER;
        path += L"\\" + part;
        start = end + 1;
    }
    // All parts are good: now make what is missing, each parent before its child.
    for (size_t cut = base->path.size(); cut != std::wstring::npos;) {
        cut = path.find(L'\\', cut + 1);
        const std::wstring prefix = path.substr(0, cut);
        if (keys.count(wide_fold(prefix))) continue;
        if (!create) return ERROR_FILE_NOT_FOUND;
        keys[wide_fold(prefix)].path = prefix;
        made = dirty = true;
    }
    // Reports a new key if any part of the path had to be made.
    if (disposition) *disposition = made ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    const uintptr_t h = next_handle;
    next_handle += 4;
    open_keys[h] = wide_fold(path);
    *result = reinterpret_cast<HKEY>(h);
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY phkResult, DWORD* lpdwDisposition) {
    return open_key(hKey, lpSubKey, true, phkResult, lpdwDisposition);
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    return open_key(hKey, lpSubKey, false, phkResult, nullptr);
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD*, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    // A null lpcbData asks only for the type or whether the value exists, and a null lpData only
    // for the size; data without a size is refused, as the room would be unknown.
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(registry_mutex);
    load_locked();
    LONG error = ERROR_SUCCESS;
    Key* key = key_locked(hKey, &error);
    if (!key) return error;
    auto it = key->values.find(wide_fold(lpValueName ? lpValueName : L""));
    if (it == key->values.end()) return ERROR_FILE_NOT_FOUND;
    const Value& v = it->second;
    const void* bytes = v.type == REG_DWORD ? static_cast<const void*>(&v.number) : v.text.c_str();
    // Text counts its terminator: "abc" takes (3 + 1) * 4 = 16 bytes with a 4-byte wchar_t.
    const DWORD size = v.type == REG_DWORD ? 4 : DWORD((v.text.size() + 1) * sizeof(wchar_t));
    if (lpType) *lpType = v.type;
    if (!lpcbData) return ERROR_SUCCESS;
    if (lpData && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData) std::memcpy(lpData, bytes, size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

// The data are checked and copied into v before the lock is taken, so a refused call changes
// nothing.
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    Value v;
    v.name = lpValueName ? lpValueName : L"";
    v.type = dwType;
    if (dwType == REG_DWORD) {
        if (!lpData || cbData != 4) return ERROR_INVALID_PARAMETER;
        std::memcpy(&v.number, lpData, 4);
    } else if (dwType == REG_SZ) {
        if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
        const size_t chars = cbData / sizeof(wchar_t);
        for (size_t i = 0; i < chars; ++i) {
            wchar_t c;
            // Copied byte by byte because lpData need not be aligned for wchar_t.
            std::memcpy(&c, lpData + i * sizeof(wchar_t), sizeof c);
            if (c == 0) break;
            v.text += c;
        }
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(registry_mutex);
    load_locked();
    LONG error = ERROR_SUCCESS;
    Key* key = key_locked(hKey, &error);
    if (!key) return error;
    // An existing value keeps the spelling of its first name; only type and data are replaced.
    auto [it, fresh] = key->values.try_emplace(wide_fold(v.name), v);
    if (!fresh) {
        it->second.type = v.type;
        it->second.number = v.number;
        it->second.text = v.text;
    }
    dirty = true;
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY hKey) {
    std::lock_guard lock(registry_mutex);
    // Only the handle is checked, but the write covers the whole registry, not just this key.
    if (!key_path_locked(hKey)) return ERROR_INVALID_HANDLE;
    return write_file_locked() ? ERROR_SUCCESS : LONG(ERROR_ACCESS_DENIED);
}

LONG RegCloseKey(HKEY hKey) {
    std::lock_guard lock(registry_mutex);
    // A root handle is not in open_keys, so closing one gives ERROR_INVALID_HANDLE.
    if (open_keys.erase(reinterpret_cast<uintptr_t>(hKey)) == 0) return ERROR_INVALID_HANDLE;
    write_file_locked();  // a failure is reported on stderr; the key is closed all the same
    return ERROR_SUCCESS;
}

void registry_set_file(const std::string& host_path) {
    std::lock_guard lock(registry_mutex);
    file_path = host_path;
    // next_handle is left to run on, so handles from before the switch do not come to name keys
    // opened after it.
    loaded = dirty = false;
    keys.clear();
    open_keys.clear();
}

std::string registry_file() {
    std::lock_guard lock(registry_mutex);
    return path_locked();
}

bool registry_flush() {
    std::lock_guard lock(registry_mutex);
    return write_file_locked();
}
