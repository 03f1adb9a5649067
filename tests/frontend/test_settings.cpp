// The settings store: defaults, the first run, a round trip through the registry file, and the
// stored values that are used as they are or brought into their safe range.
#include <cstring>
#include <cwchar>
#include <string>

#include "frontend/display.h"
#include "frontend/settings.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "tests/platform/platform_fixture.h"

namespace {

// Checks the settings store by sending values out and reading them back: a test fills the global
// settings or writes raw registry values, lets settings_load run, and compares the outcome with
// the defaults or a saved copy. SetUp provides default_keys first, because settings_defaults takes
// the key codes from it. Tests normally call settings_defaults before settings_load, since a field
// without a usable stored value keeps what it held. The reload helper names the registry file
// again between saving and loading, so that the round trip goes through the file.
class SettingsStore : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        default_keys = GXGetDefaultKeys(GX_NORMALKEYS);
    }
    void reload() { registry_set_file(temp + "/config/registry.txt"); }
    // Writes past settings_save, so a test can plant numbers the store itself would not produce.
    // An ASSERT that fails in here leaves this helper alone, and the calling test goes on.
    void store_dword(const wchar_t* name, DWORD v) {
        HKEY key = open_settings_key();
        ASSERT_NE(key, nullptr);
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), LONG(ERROR_SUCCESS));
        RegCloseKey(key);
    }
    bool read_dword(const wchar_t* name, DWORD* v) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Apps\\Vexo", 0, 0, &key) != LONG(ERROR_SUCCESS)) return false;
        DWORD size = 4, type = 0;
        const bool ok = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(v), &size) == LONG(ERROR_SUCCESS) &&
                        type == REG_DWORD;
        RegCloseKey(key);
        return ok;
    }
};

// Twelve flags, twelve keys, the sample rate, the frame limit, the folder and the sound filter: 28
// names, the number the first-run test expects. RomInitDir is the one string; the others are
// DWORDs. A new stored value needs its name here and a higher count there.
const wchar_t* const value_names[] = {
    L"Landscape", L"LandscapeLeft", L"PortraitLarge", L"SmoothStretch", L"KeepBacklightOn", L"EnableSound",
    L"EnableZ80", L"Enable6Button", L"SoundStereo", L"FastRender", L"EnableScreenKeypad", L"EnableShadow",
    L"SoundSampleRate", L"FPSLimit", L"RomInitDir", L"KEY_UP", L"KEY_DOWN", L"KEY_LEFT", L"KEY_RIGHT",
    L"KEY_A", L"KEY_B", L"KEY_C", L"KEY_START", L"KEY_X", L"KEY_Y", L"KEY_Z", L"KEY_MENU", L"SoundFilter",
};

TEST_F(SettingsStore, DefaultsTakeTheGameApiKeys) {
    settings_defaults();
    const Settings& s = settings;
    EXPECT_EQ(s.Landscape + s.LandscapeLeft + s.PortraitLarge + s.FastRender, 0);
    // The flags that are on by default, each adding 1 to the sum of 8.
    EXPECT_EQ(s.SmoothStretch + s.KeepBacklightOn + s.EnableScreenKeypad + s.EnableShadow + s.EnableZ80 +
                  s.EnableSound + s.Enable6Button + s.SoundStereo,
              8);
    EXPECT_EQ(s.SoundSampleRate, 8000u);
    EXPECT_EQ(s.FPSLimit, 0u);
    EXPECT_EQ(s.RomInitDir[0], L'\0');
    // In the order of the key indices, which is not the order of value_names: slot 4 is B (0xC2),
    // 5 is C, 6 is A (0xC1) and 11 is the menu key. Slots 8 to 10 have no key by default, and 12
    // to 15 stay zero.
    const uint32_t expected[16] = {0x26, 0x28, 0x25, 0x27, 0xC2, 0xC3, 0xC1, 0xC4, 0, 0, 0, 0x1B, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.keys[i], expected[i]) << "key " << i;
}

TEST_F(SettingsStore, FirstRunCreatesTheKeyAndExitWritesAllValues) {
    settings_defaults();
    settings_load();  // creates the key, finds no values
    // The whole struct is compared byte by byte with fresh defaults, so a field that settings_load
    // disturbed shows up without being named.
    Settings loaded = settings;
    settings_defaults();
    EXPECT_EQ(std::memcmp(&loaded, &settings, sizeof loaded), 0);
    HKEY key = nullptr;
    // Opening does not create a key, and nothing has been saved yet, so success here means
    // settings_load made it.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Apps\\Vexo", 0, 0, &key), LONG(ERROR_SUCCESS));
    RegCloseKey(key);
    settings_save();
    reload();
    int found = 0;
    for (const wchar_t* name : value_names) {
        HKEY k = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Apps\\Vexo", 0, 0, &k), LONG(ERROR_SUCCESS));
        DWORD size = 0, type = 0;
        // With no data buffer the query returns just type and size, so one call serves both the
        // DWORDs and the string.
        const LONG r = RegQueryValueExW(k, name, nullptr, &type, nullptr, &size);
        RegCloseKey(k);
        if (r == LONG(ERROR_SUCCESS)) ++found;
        else ADD_FAILURE() << "missing value";
        EXPECT_EQ(type, std::wstring(name) == L"RomInitDir" ? REG_SZ : REG_DWORD);
    }
    EXPECT_EQ(found, 28);
}

TEST_F(SettingsStore, EveryFieldSurvivesARoundTrip) {
    settings_defaults();
    Settings& s = settings;
    s.Landscape = 1, s.LandscapeLeft = 1, s.SmoothStretch = 0, s.KeepBacklightOn = 0, s.PortraitLarge = 1;
    s.FastRender = 1, s.EnableScreenKeypad = 0, s.EnableShadow = 0, s.SoundSampleRate = 22050, s.EnableZ80 = 0;
    s.EnableSound = 0, s.Enable6Button = 0, s.SoundStereo = 0, s.FPSLimit = 50, s.SoundFilter = CORE_SOUND_FILTER_LATER;
    std::wcscpy(s.RomInitDir, L"\\Storage Card\\Games");
    for (int i = 0; i < 12; ++i) s.keys[i] = 0x30 + i;
    const Settings saved = s;
    settings_save();
    reload();
    // Puts the defaults back in memory, so that a changed value can return only from the store.
    settings_defaults();
    settings_load();
    EXPECT_EQ(std::memcmp(&settings, &saved, sizeof saved), 0);
}

TEST_F(SettingsStore, StoredValuesAreUsedOrBroughtIntoTheirSafeRange) {
    struct Row {
        const wchar_t* name;
        DWORD stored;
        // A row sets either field or flag and leaves the other null, because the two kinds of
        // member have different types.
        uint32_t Settings::*field;
        uint8_t Settings::*flag;
        uint32_t expected;
        const char* why;
    };
    const Row rows[] = {
        {L"SmoothStretch", 5, nullptr, &Settings::SmoothStretch, 1, "any nonzero flag reads as 1"},
        {L"Landscape", 0, nullptr, &Settings::Landscape, 0, "zero reads as 0"},
        {L"SoundSampleRate", 12000, &Settings::SoundSampleRate, nullptr, 12000, "an unusual rate stays"},
        {L"SoundSampleRate", 0, &Settings::SoundSampleRate, nullptr, 8000, "no rate at all: the lowest"},
        {L"SoundSampleRate", 4000000000u, &Settings::SoundSampleRate, nullptr, 96000, "past any device"},
        {L"FPSLimit", 0, &Settings::FPSLimit, nullptr, 0, "0 still means 60"},
        {L"FPSLimit", 75, &Settings::FPSLimit, nullptr, 75, "an unusual limit stays"},
        {L"FPSLimit", 3, &Settings::FPSLimit, nullptr, 10, "slots of a third of a second each"},
        {L"FPSLimit", 4000000000u, &Settings::FPSLimit, nullptr, 1000, "a negative pacing rate"},
    };
    for (const Row& r : rows) {
        // Rows share one registry: a later row for the same name overwrites the earlier value, and
        // settings_defaults clears what the last load left in memory.
        store_dword(r.name, r.stored);
        settings_defaults();
        settings_load();
        const uint32_t got = r.field ? settings.*r.field : settings.*r.flag;
        EXPECT_EQ(got, r.expected) << r.why;
    }
    // Replaces the 4000000000 left by the last row, which read as a signed number would be
    // -294967296.
    store_dword(L"FPSLimit", 0);
    settings_load();
    EXPECT_EQ(settings_pace_fps(false), 60);
    EXPECT_EQ(settings_pace_fps(true), 50);  // a 50 Hz machine paced at its own rate
    // Written straight to the field, so the range check in settings_load has not seen it;
    // settings_pace_fps has to cut 5000 to 1000 itself.
    settings.FPSLimit = 5000;  // as the Display dialog may store it
    EXPECT_EQ(settings_pace_fps(true), 1000);
}

TEST_F(SettingsStore, AValueOfTheWrongTypeKeepsTheDefault) {
    HKEY key = open_settings_key();
    ASSERT_NE(key, nullptr);
    const wchar_t text[] = L"fast";
    // The name exists but its type is REG_SZ, so settings_load must look at the type before it
    // takes the bytes as a number. The size includes the closing zero.
    RegSetValueExW(key, L"FPSLimit", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);
    settings_defaults();
    settings_load();
    EXPECT_EQ(settings.FPSLimit, 0u);
}

}  // namespace
