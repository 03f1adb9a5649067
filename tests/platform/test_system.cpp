/*
 * Checks the system calls that answer from the device model: version and platform text, screen
 * metrics, special folders and library loading, plus the power requirements that hold the
 * backlight. The tests pass a DeviceModel to start() and compare what the calls return with what
 * that model says. Starting again replaces the device in mid-test, so one table can run through
 * several models. The last error is read straight after the call that failed, since a later call
 * may change it.
 */
#include <cstring>

#include "platform/calllog.h"
#include "platform/library.h"
#include "platform/system.h"
#include "tests/platform/platform_fixture.h"

namespace {

class System : public PlatformTest {};

TEST_F(System, PlatformTextAndVersionFollowTheDeviceModel) {
    DeviceModel denied = device_model_for(DeviceKind::Smartphone176);
    denied.platform_text.clear();
    const struct {
        const char* what;
        DeviceModel model;
        const wchar_t* text;  // null: the query fails with access denied
        DWORD major;
    } cases[] = {
        {"ppc240", device_model_for(DeviceKind::PocketPc240), L"PocketPC", 4},
        {"ppc480", device_model_for(DeviceKind::PocketPc480), L"PocketPC", 5},
        {"sp176", device_model_for(DeviceKind::Smartphone176), L"Smartphone", 4},
        {"sp176 denied", denied, nullptr, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.model);
        OSVERSIONINFOW v{};
        v.dwOSVersionInfoSize = sizeof v;
        ASSERT_TRUE(GetVersionExW(&v));
        EXPECT_EQ(v.dwMajorVersion, c.major);
        EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_CE);
        wchar_t text[30];
        // Cleared so that the access-denied code checked below must come from this query and not
        // from an earlier round.
        SetLastError(0);
        const BOOL ok = SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof text, text, 0);
        if (c.text) {
            ASSERT_TRUE(ok);
            EXPECT_STREQ(text, c.text);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        }
    }
    // The size field is still zero here, and the call refuses a structure whose size was not
    // filled in.
    OSVERSIONINFOW unsized{};
    EXPECT_FALSE(GetVersionExW(&unsized));
    wchar_t tiny[4];
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETOEMINFO, sizeof tiny, tiny, 0));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    wchar_t oem[260];
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETOEMINFO, sizeof oem, oem, 0));
    // The loop's last round leaves the denied model running, so the OEM text is readable even
    // where the platform text is refused.
    EXPECT_STREQ(oem, device().oem_text.c_str());
}

TEST_F(System, MetricsGiveTheScreenAndTheBarsOfEachDevice) {
    const struct {
        DeviceKind kind;
        int width, height, title, menu;  // the bars are doubled with the 480-wide screen's density
    } cases[] = {
        {DeviceKind::PocketPc240, 240, 320, 26, 26},
        {DeviceKind::PocketPc480, 480, 640, 52, 52},
        {DeviceKind::Smartphone176, 176, 220, 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        start(device_model_for(c.kind));
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height);
        EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), c.title);
        EXPECT_EQ(GetSystemMetrics(SM_CYMENU), c.menu);
        EXPECT_EQ(GetSystemMetrics(-1), 0);
    }
}

TEST_F(System, BacklightRequirementsAreHeldUntilReleased) {
    // The two backlight names differ in case but both count, while WAV1: does not, hence 2 holds
    // from three requirements.
    HANDLE a = SetPowerRequirement(L"BKL1:", D0, POWER_NAME, nullptr, 0);
    HANDLE b = SetPowerRequirement(L"bkl1:", D0, POWER_NAME, nullptr, 0);
    HANDLE other = SetPowerRequirement(L"WAV1:", D0, POWER_NAME, nullptr, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(backlight_holds(), 2);
    EXPECT_EQ(ReleasePowerRequirement(a), ERROR_SUCCESS);
    // A released handle is refused the second time and must not lower the count again: it goes
    // from 2 to 1, not to 0.
    EXPECT_EQ(ReleasePowerRequirement(a), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ReleasePowerRequirement(nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(backlight_holds(), 1);
    EXPECT_EQ(ReleasePowerRequirement(other), ERROR_SUCCESS);
    EXPECT_EQ(backlight_holds(), 1);
    EXPECT_EQ(SetPowerRequirement(nullptr, D0, POWER_NAME, nullptr, 0), nullptr);
    // 9 lies outside the device power states D0 to D4, so no requirement is made.
    EXPECT_EQ(SetPowerRequirement(L"BKL1:", CEDEVICE_POWER_STATE(9), POWER_NAME, nullptr, 0), nullptr);
    EXPECT_EQ(call_log_lines().front(), "SetPowerRequirement(BKL1:, D0, 1)");
    start(device_model_for(DeviceKind::PocketPc240));  // a fresh device holds nothing
    EXPECT_EQ(backlight_holds(), 0);
    // b was never released, yet its handle ended with the old device.
    EXPECT_EQ(ReleasePowerRequirement(b), ERROR_INVALID_PARAMETER);
}

TEST_F(System, SpecialFoldersComeFromTheDevice) {
    wchar_t path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE));
    EXPECT_STREQ(path, L"\\My Documents");
    DeviceModel m = device_model_for(DeviceKind::PocketPc240);
    m.personal_dir = L"\\Storage\\My Documents";
    start(m);
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, TRUE));
    EXPECT_STREQ(path, L"\\Storage\\My Documents");
    // The device path maps to a host directory under root(), which must exist after a call that
    // asks for creation.
    EXPECT_TRUE(std::filesystem::is_directory(root() + "/Storage/My Documents"));
    // A folder id the device does not provide also empties the buffer, which still held the
    // previous path.
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x1A, FALSE));
    EXPECT_EQ(path[0], 0);
}

int calls = 0;
void t_get_file() { ++calls; }

TEST_F(System, LibrariesLoadFromWhereTheDeviceHasThem) {
    // Registered once, before the loop: the module stays known through the restarts, and each
    // model's tgetfile_dir decides where it can be found.
    register_builtin_module(L"tgetfile.dll", "tGetFile", t_get_file);
    // A bare name is found when the library sits in \Windows; elsewhere the full path is needed.
    // With \Storage\Windows, tgetfile.dll fails but /storage/windows/tgetfile.dll loads, as case
    // and slash direction do not matter. An empty directory means not installed.
    const struct {
        const wchar_t* installed;  // tgetfile_dir
        const wchar_t* load;
        bool found;
    } cases[] = {
        {L"\\Windows", L"tgetfile.dll", true},
        {L"\\Windows", L"TGetFile.DLL", true},
        {L"\\Windows", L"\\Windows\\tgetfile.dll", true},
        {L"\\Windows", L"\\My Documents\\Windows\\tgetfile.dll", false},
        {L"", L"tgetfile.dll", false},
        {L"", L"\\Windows\\tgetfile.dll", false},
        {L"\\Storage\\Windows", L"tgetfile.dll", false},
        {L"\\Storage\\Windows", L"\\Storage\\Windows\\tgetfile.dll", true},
        {L"\\Storage\\Windows", L"/storage/windows/tgetfile.dll", true},
        {L"\\Windows", L"nosuch.dll", false},
        {L"\\Windows", L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.installed) + L" " + c.load));
        DeviceModel m = device_model_for(DeviceKind::PocketPc240);
        m.tgetfile_dir = c.installed;
        start(m);
        HMODULE lib = LoadLibraryW(c.load);
        EXPECT_EQ(lib != nullptr, c.found);
        if (!lib) {
            EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
            continue;
        }
        calls = 0;
        FARPROC entry = GetProcAddressW(lib, L"tGetFile");
        ASSERT_NE(entry, nullptr);
        entry();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(GetProcAddressW(lib, L"tGetFileX"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        EXPECT_TRUE(FreeLibrary(lib));
        // The first free ends the handle, so a second free and a further lookup both fail.
        EXPECT_FALSE(FreeLibrary(lib));
        EXPECT_EQ(GetProcAddressW(lib, L"tGetFile"), nullptr);
    }
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(LoadLibraryW(L"coredll.dll"), nullptr);
}

}  // namespace
