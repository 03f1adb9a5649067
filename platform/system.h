// System facts of the device, the per-thread error code, power requirements and the shell's
// special folders.
#pragma once

#include "platform/wintypes.h"

// Error codes (GetLastError), shared by every service.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_TOO_MANY_POSTS = 298;

// The handle that FindFirstFileW answers on failure.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(intptr_t(-1)))

// system.cpp: the error code is per thread, as every service sets it on failure.
DWORD GetLastError();
void SetLastError(DWORD code);

// system.cpp: SystemParametersInfoW answers the two text queries of the device model.
// uiParam is the size of pvParam in bytes (wchar_t is 4 bytes on the host, so a 30-character
// buffer is 120 bytes); a text that does not fit with its terminator fails with
// ERROR_INSUFFICIENT_BUFFER. SPI_GETPLATFORMTYPE on a device with an empty platform text fails
// with ERROR_ACCESS_DENIED, as Smartphones answer. Other actions fail with
// ERROR_INVALID_PARAMETER.
constexpr UINT SPI_GETPLATFORMTYPE = 257;
constexpr UINT SPI_GETOEMINFO = 258;
BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);

// system.cpp: GetSystemMetrics answers the screen size and the heights of the title bar along
// the top (SM_CYCAPTION) and of the menu bar along the bottom (SM_CYMENU); 0 for anything else.
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CYCAPTION = 4, SM_CYMENU = 15;
int GetSystemMetrics(int index);

// system.cpp: GetVersionExW fills the OS version of the device model. The caller sets
// dwOSVersionInfoSize to sizeof(OSVERSIONINFOW); any other value fails with
// ERROR_INSUFFICIENT_BUFFER.
constexpr DWORD VER_PLATFORM_WIN32_CE = 3;
struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
BOOL GetVersionExW(OSVERSIONINFOW* info);

// system.cpp: power requirements. A requirement on "BKL1:" (the backlight) keeps the host's
// screen saver off while any is held (SDL2 backend); headless, the calls are logged and the
// holds counted.
enum CEDEVICE_POWER_STATE { PwrDeviceUnspecified = -1, D0 = 0, D1, D2, D3, D4, PwrDeviceMaximum };
constexpr ULONG POWER_NAME = 0x00000001;
constexpr ULONG POWER_FORCE = 0x00001000;
// Null on failure (no device name, or a state outside D0..D4).
HANDLE SetPowerRequirement(LPCWSTR pvDevice, CEDEVICE_POWER_STATE DeviceState, ULONG DeviceFlags,
                           void* pvSystemState, ULONG StateFlags);
// ERROR_SUCCESS, or ERROR_INVALID_PARAMETER for a handle that is not a held requirement.
DWORD ReleasePowerRequirement(HANDLE hPowerReq);
int backlight_holds();  // requirements on "BKL1:" held now

// system.cpp: the shell's special folders, from the device model. pszPath holds MAX_PATH
// characters. Only CSIDL_PERSONAL and CSIDL_WINDOWS are known; fCreate makes the folder.
constexpr int MAX_PATH = 260;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_WINDOWS = 0x0024;
BOOL SHGetSpecialFolderPath(HWND hwndOwner, LPWSTR lpszPath, int nFolder, BOOL fCreate);
