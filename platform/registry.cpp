/*
 * Keeps named values in memory in two maps: keys by folded path, and open handles to folded paths.
 * A call that reads or changes a key takes registry_mutex, loads the file if that has not been
 * tried yet, turns the handle into a path and then looks up the Key. Helpers ending in _locked
 * expect the mutex to be held; it is not recursive, so they must not call the public functions.
 * Changes only set dirty, and the text is built and written when a key is flushed or closed.
 * Loading takes the file as a whole or not at all.
 */
#include "platform/registry.h"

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
    // On success i is left just past the closing quote, so the caller can check what follows; on
    // failure *out is untouched.
    if (i >= s.size() || s[i] != '"') return false;
    std::string plain;
    std::wstring text;
    // Turns the UTF-8 bytes gathered so far into wide text. It must run before an escaped code is
    // added, to keep the characters in order, and it fails on malformed UTF-8.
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
            // Allows one to eight digits: i is at the 'u', the digits start at i + 2 and the brace
            // is at i + 10 at the latest. Eight digits just fill the 32-bit code.
            if (close == std::string::npos || close == i + 2 || close > i + 10) return false;
            uint32_t code = 0;
            for (size_t k = i + 2; k < close; ++k) {
                const char h = s[k];
                const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
                if (digit < 0) return false;
                code = code * 16 + uint32_t(digit);
            }
            if (!flush()) return false;
            // Added straight to the wide text, since the code may be one that UTF-8 conversion
            // would refuse.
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

// The whole registry from the file's text, or nothing when any line is wrong.
std::optional<std::map<std::wstring, Key>> parse(const std::string& data) {
    std::map<std::wstring, Key> result;
    Key* current = nullptr;
    size_t pos = 0;
    bool first = true, ended = false;
    while (pos < data.size()) {
        const size_t nl = data.find('\n', pos);
        // Each line must end in a line break, and nothing may follow the "end" line, not even a
        // blank one.
        if (nl == std::string::npos || ended) return std::nullopt;  // cut short, or past the end
        const std::string line = data.substr(pos, nl - pos);
        pos = nl + 1;
        if (first) {
            if (line != file_marker) return std::nullopt;
            first = false;
        } else if (line == "end") {
            ended = true;
        } else if (line.empty()) {
        } else if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            std::wstring path;
            if (!wide_from_utf8(line.substr(1, line.size() - 2), &path)) return std::nullopt;
            const size_t slash = path.find(L'\\');
            const std::wstring root = path.substr(0, slash);
            bool known_root = false;
            for (const wchar_t* r : root_names) known_root |= root == r;
            if (!known_root) return std::nullopt;
            // Checks each part after the root; a bare root has no backslash and skips the loop.
            // For the last part next is npos, and the overlong count simply takes the rest.
            for (size_t start = slash; start != std::wstring::npos;) {
                const size_t next = path.find(L'\\', start + 1);
                if (!valid_key_part(path.substr(start + 1, next - start - 1))) return std::nullopt;
                start = next;
            }
            auto [it, fresh] = result.try_emplace(wide_fold(path));
            // Two paths that differ only in case are the same key, so the second marks the file as
            // damaged.
            if (!fresh) return std::nullopt;
            it->second.path = path;
            // Stays valid while more keys are added, as std::map does not move its elements.
            current = &it->second;
        } else {
            size_t i = 0;
            Value v;
            if (!current || !unquote(line, i, &v.name) || i >= line.size() || line[i] != '=') return std::nullopt;
            const std::string rest = line.substr(i + 1);
            // "dword:" and exactly eight lower-case hex digits make 14 characters, as in
            // dword:0000001e for 30. Anything else must be a quoted string that ends with the
            // line.
            if (rest.size() == 14 && rest.compare(0, 6, "dword:") == 0 &&
                rest.find_first_not_of("0123456789abcdef", 6) == std::string::npos) {
                v.type = REG_DWORD;
                v.number = DWORD(std::stoul(rest.substr(6), nullptr, 16));
            } else {
                size_t j = 0;
                if (!unquote(rest, j, &v.text) || j != rest.size()) return std::nullopt;
                v.type = REG_SZ;
            }
            if (!current->values.try_emplace(wide_fold(v.name), v).second) return std::nullopt;
        }
    }
    // Also catches an empty file, which has no "end" line.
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

void load_locked() {
    if (loaded) return;
    // Set before reading, so a missing or damaged file is not tried again until registry_set_file
    // is called.
    loaded = true;
    keys.clear();
    const std::string path = path_locked();
    if (path.empty()) return;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;  // no registry yet
    std::string data;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
    const bool read_error = std::ferror(f);
    std::fclose(f);
    auto parsed = read_error ? std::nullopt : parse(data);
    if (parsed) {
        keys = std::move(*parsed);
        return;
    }
    // Kept aside, not overwritten: the user may still want what is in it.
    const std::string aside = path + ".damaged";
    std::fprintf(stderr, "vexo: registry file %s is damaged; starting empty, old file kept as %s\n",
                 path.c_str(), aside.c_str());
    std::rename(path.c_str(), aside.c_str());
}

// With nothing changed this succeeds without touching the disk. After a failure dirty stays set,
// so the next flush or close tries again.
bool write_file_locked() {
    if (!dirty) return true;
    const std::string path = path_locked();
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string temp = path + ".tmp";
    const std::string data = serialise();
    FILE* f = std::fopen(temp.c_str(), "wb");
    // In this chain f is tested first, so no call gets a null FILE, and ok comes last in the next
    // steps, so the file is still closed after an earlier failure.
    bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = f && std::fflush(f) == 0 && ok;
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    ok = f && ::fsync(fileno(f)) == 0 && ok;
    if (f) ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "vexo: cannot write registry file %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    host_sync_folder_of(path);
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

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    std::lock_guard lock(registry_mutex);
    load_locked();
    LONG error = ERROR_SUCCESS;
    Key* key = key_locked(hKey, &error);
    if (!key) return error;
    if (key->values.erase(wide_fold(lpValueName ? lpValueName : L"")) == 0) return ERROR_FILE_NOT_FOUND;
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
