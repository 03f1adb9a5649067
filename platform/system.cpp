/*
 * Answers the application's questions about the device from the current device model, and keeps
 * the two pieces of state that live here: a per-thread error code and the set of held power
 * requirements. Failing queries store a code through SetLastError and return FALSE or null, while
 * success leaves the earlier code in place. Power requirements go from SetPowerRequirement to
 * ReleasePowerRequirement as opaque handles, and the backlight ones among them switch the host
 * screen saver through the backend. power_reset drops whatever is still held.
 */
#include "platform/system.h"

#include <cstring>
#include <cwchar>
#include <mutex>
#include <set>
#include <string>

#include "platform/backend.h"
#include "platform/calllog.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/menubar.h"
#include "platform/service_reset.h"
#include "platform/text.h"

namespace {

thread_local DWORD last_error = ERROR_SUCCESS;

// Copies text with its terminator into a buffer of `bytes` bytes.
BOOL copy_text(const std::wstring& text, void* out, UINT bytes) {
    // The size is in bytes and must cover the terminator: with a 4-byte wchar_t, a 10-character
    // text needs 44 bytes. Nothing is written when it does not fit.
    if (!out || bytes < (text.size() + 1) * sizeof(wchar_t)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return TRUE;
}

struct PowerRequirement {
    std::wstring device;
    CEDEVICE_POWER_STATE state;
};
// Guards the set and the count, and stays locked during the backend call so that holds and
// releases reach the host in the order they were counted. It is not recursive, so the backend hook
// must not call back into the power functions.
std::mutex power_mutex;
// Owns the requirements; each pointer is also the handle given to the caller.
std::set<PowerRequirement*> power_requirements;
// Number of backlight entries in the set. The host is told only when it leaves or returns to 0:
// two holds and two releases make one call each way.
int backlight_count = 0;

bool is_backlight(const std::wstring& name) { return wide_iequal(name, L"BKL1:"); }

void hold_screen_saver(bool hold) {
    // A backend may leave this hook null; the holds are still counted.
    if (backend().hold_screen_saver) backend().hold_screen_saver(hold);
}

}  // namespace

DWORD GetLastError() { return last_error; }
void SetLastError(DWORD code) { last_error = code; }

BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, void* pvParam, UINT) {
    switch (uiAction) {
    case SPI_GETPLATFORMTYPE:
        if (device().platform_text.empty()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return copy_text(device().platform_text, pvParam, uiParam);
    case SPI_GETOEMINFO:
        return copy_text(device().oem_text, pvParam, uiParam);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return device().width;
    case SM_CYSCREEN: return device().height;
    case SM_CYCAPTION: return taskbar_height();
    case SM_CYMENU: return menubar_height();
    default: return 0;
    }
}

BOOL GetVersionExW(OSVERSIONINFOW* info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = device().os_major;
    info->dwMinorVersion = device().os_minor;
    info->dwBuildNumber = 1;
    info->dwPlatformId = VER_PLATFORM_WIN32_CE;
    info->szCSDVersion[0] = 0;
    return TRUE;
}

HANDLE SetPowerRequirement(LPCWSTR pvDevice, CEDEVICE_POWER_STATE DeviceState, ULONG DeviceFlags,
                           void*, ULONG) {
    const bool valid = pvDevice && *pvDevice && DeviceState >= D0 && DeviceState <= D4;
    call_log("SetPowerRequirement(" + (pvDevice ? utf8_from_wide(pvDevice) : std::string("null")) +
             ", D" + std::to_string(int(DeviceState)) + ", " + std::to_string(DeviceFlags) + ")" +
             (valid ? "" : " = null"));
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* r = new PowerRequirement{pvDevice, DeviceState};
    std::lock_guard lock(power_mutex);
    power_requirements.insert(r);
    // Any state but off keeps the backlight lit, and a lit backlight means no screen saver.
    if (is_backlight(r->device) && ++backlight_count == 1) hold_screen_saver(true);
    return r;
}

DWORD ReleasePowerRequirement(HANDLE hPowerReq) {
    std::lock_guard lock(power_mutex);
    auto* r = static_cast<PowerRequirement*>(hPowerReq);
    // The handle is looked up by its pointer value before anything reads through it, so null or an
    // unknown pointer is refused without being followed. The error is returned directly and the
    // thread's error code stays as it was.
    auto it = power_requirements.find(r);
    call_log(std::string("ReleasePowerRequirement") + (it == power_requirements.end() ? " = invalid" : ""));
    if (it == power_requirements.end()) return ERROR_INVALID_PARAMETER;
    power_requirements.erase(it);
    if (is_backlight(r->device) && --backlight_count == 0) hold_screen_saver(false);
    delete r;
    return ERROR_SUCCESS;
}

int backlight_holds() {
    std::lock_guard lock(power_mutex);
    return backlight_count;
}

void power_reset() {
    std::lock_guard lock(power_mutex);
    for (PowerRequirement* r : power_requirements) delete r;
    power_requirements.clear();
    // One call is enough however many holds were counted, since the host has a plain on/off state.
    if (backlight_count > 0) hold_screen_saver(false);
    backlight_count = 0;
}

BOOL SHGetSpecialFolderPath(HWND, LPWSTR lpszPath, int nFolder, BOOL fCreate) {
    if (!lpszPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring folder;
    if (nFolder == CSIDL_PERSONAL)
        folder = device().personal_dir;
    else if (nFolder == CSIDL_WINDOWS)
        folder = L"\\Windows";
    // An unknown folder number also arrives here, with an empty name. The longest accepted path is
    // 259 characters, leaving room for the terminator.
    if (folder.empty() || folder.size() >= size_t(MAX_PATH)) {
        lpszPath[0] = 0;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Made with every folder that leads to it.
    for (size_t end = 1; fCreate && end != std::wstring::npos;) {
        // The search starts past the leading backslash, so the root is never created. For \A1\B it
        // stops at 3 and makes \A1, then finds no more and makes the whole path; parents must come
        // first.
        end = folder.find(L'\\', end + 1);
        const std::wstring prefix = folder.substr(0, end);
        if (GetFileAttributesW(prefix.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryW(prefix.c_str(), nullptr);
    }
    std::wcscpy(lpszPath, folder.c_str());
    return TRUE;
}
