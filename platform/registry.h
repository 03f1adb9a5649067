// The device registry: keys of named values kept in memory and stored in one text file in the
// user's configuration folder. The file is read once, at the first registry call. Lines that
// cannot be read are left out (a copy of the file is kept as "<file>.damaged"); a file that is
// no registry, is cut short or is over 1 MB is set aside under that name and the registry
// starts empty. Set-aside names are numbered (".damaged.2", ...), never reused. The file is
// replaced whole (a temporary of its own written, flushed and synced, then renamed over the
// target of the name, which may be a link) when a key that changed something is closed or
// flushed, so a crash never leaves half a registry; reads and replacements hold a lock on
// "<file>.lock", so two programs never interleave.
#pragma once

#include <string>

#include "platform/wintypes.h"

// The four roots. Key and value names compare without regard to case.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(uintptr_t(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(uintptr_t(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(uintptr_t(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(uintptr_t(0x80000003u)))

using REGSAM = DWORD;
using PHKEY = HKEY*;
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// registry.cpp. Every call returns ERROR_SUCCESS or an error code (system.h):
// ERROR_INVALID_HANDLE for an unknown or closed key, ERROR_INVALID_PARAMETER for bad arguments
// (a sub key name with control characters, a REG_DWORD that is not 4 bytes, an unsupported
// type), ERROR_FILE_NOT_FOUND for a missing key or value, ERROR_MORE_DATA (with *lpcbData set to
// the size needed) when the buffer is too small. Sub keys are separated by "\".
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                     PHKEY phkResult, DWORD* lpdwDisposition);
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                   PHKEY phkResult);
// REG_SZ data are wchar_t bytes; a buffer longer than its text (a whole fixed-size buffer) is
// stored up to its first terminator. A REG_SZ read gives the text with its terminator.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved, DWORD* lpType,
                      BYTE* lpData, DWORD* lpcbData);
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                    const BYTE* lpData, DWORD cbData);
LONG RegFlushKey(HKEY hKey);  // writes the file now when anything changed
LONG RegCloseKey(HKEY hKey);  // writes the file when anything changed

// registry.cpp: where the file lives. By default $XDG_CONFIG_HOME/vexo/registry.txt, or
// ~/.config/vexo/registry.txt; the host program and tests name another. Setting it forgets
// the registry in memory (unsaved changes too), closes every open key, and the next call reads
// the new file.
void registry_set_file(const std::string& host_path);
std::string registry_file();
// Writes the file now when anything changed; false when it could not be written (the
// registry in memory stays as it was and the old file stays intact).
bool registry_flush();
