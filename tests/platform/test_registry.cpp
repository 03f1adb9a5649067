/*
 * Checks the registry calls together with the text file that backs them. Values are set through a
 * key handle, reach the file when the key is closed or the registry is flushed, and are read back
 * after registry_set_file loads the file anew. The tests look at both sides: the results of the
 * calls and the exact text or copies on disk. Handles do not outlive RegCloseKey, so a key is
 * opened again after each close.
 */
#include <cstring>

#include "platform/system.h"
#include "tests/platform/platform_fixture.h"

namespace {

class Registry : public PlatformTest {
protected:
    // Creates the key if it is missing and opens it otherwise, so it works on an empty registry
    // and after a reload alike.
    HKEY open_vexo() {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Apps\\Vexo", 0, nullptr, 0, 0, nullptr, &key,
                                  nullptr),
                  LONG(ERROR_SUCCESS));
        return key;
    }
    static LONG set_dword(HKEY key, LPCWSTR name, DWORD v) {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    }
    // The size passed in is the room at v. The type is checked only on success, since a failed
    // query may have nothing to report.
    static LONG get_dword(HKEY key, LPCWSTR name, DWORD* v) {
        DWORD type = 0, size = 4;
        const LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(v), &size);
        if (r == ERROR_SUCCESS) {
            EXPECT_EQ(type, REG_DWORD);
        }
        return r;
    }
    // Reads the file again from scratch, as the next run of the program does.
    void reload() { registry_set_file(temp + "/config/registry.txt"); }
};

TEST_F(Registry, ValuesSurviveARestartAndTheFileNamesThem) {
    HKEY key = open_vexo();
    DWORD disposition = 0;
    HKEY again = nullptr;
    // Key names ignore case, so this opens the key made above instead of creating a second one.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"software\\apps\\VEXO", 0, nullptr, 0, 0, nullptr, &again,
                              &disposition),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // Closing one handle leaves the other handle to the same key usable.
    RegCloseKey(again);
    EXPECT_EQ(set_dword(key, L"SoundSampleRate", 22050), LONG(ERROR_SUCCESS));
    EXPECT_EQ(set_dword(key, L"Landscape", 0), LONG(ERROR_SUCCESS));
    // The settings store writes its folder as a whole fixed buffer: only the text counts.
    wchar_t dir[260] = {};
    std::wcscpy(dir, L"\\Storage Card\\Games \"new\" \u00e9\u4e2d");
    dir[200] = L'x';  // beyond the terminator
    EXPECT_EQ(RegSetValueExW(key, L"RomInitDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir), sizeof dir),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(RegCloseKey(key), LONG(ERROR_SUCCESS));

    // The file is read straight after the close, with no flush in between. 22050 is 0x5622,
    // written as eight hex digits.
    const std::string text = read_file(registry_file());
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Vexo]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"SoundSampleRate\"=dword:00005622"), std::string::npos) << text;
    // No temporary file may remain after a successful write.
    EXPECT_FALSE(std::filesystem::exists(registry_file() + ".tmp"));

    reload();
    key = open_vexo();
    DWORD v = 0;
    EXPECT_EQ(get_dword(key, L"soundsamplerate", &v), LONG(ERROR_SUCCESS));
    EXPECT_EQ(v, 22050u);
    wchar_t back[260];
    DWORD size = sizeof back, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"RomInitDir", nullptr, &type, reinterpret_cast<BYTE*>(back), &size),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(back, dir);
    // The size counts bytes including the terminator. The text has 28 characters, so with a 4-byte
    // wchar_t that is 29 * 4 = 116 and not the 1040 bytes handed in.
    EXPECT_EQ(size, (std::wcslen(dir) + 1) * sizeof(wchar_t));
    EXPECT_EQ(get_dword(key, L"FPSLimit", &v), LONG(ERROR_FILE_NOT_FOUND));
    RegCloseKey(key);
}

TEST_F(Registry, QueriesReportSizesAndRefuseBadArguments) {
    HKEY key = open_vexo();
    const wchar_t text[] = L"abc";
    RegSetValueExW(key, L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    DWORD size = 0;
    // With no data buffer, the query only reports the size needed.
    EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, nullptr, &size), LONG(ERROR_SUCCESS));
    EXPECT_EQ(size, sizeof text);
    wchar_t small[2];
    size = sizeof small;
    // The buffer holds 2 characters and the value needs 4. The call fails but still reports the
    // full size, so a caller can retry with enough room.
    EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              LONG(ERROR_MORE_DATA));
    EXPECT_EQ(size, sizeof text);
    const BYTE three[3] = {};
    // A REG_DWORD must be exactly 4 bytes, and types other than those the registry keeps are
    // refused.
    EXPECT_EQ(RegSetValueExW(key, L"Odd", 0, REG_DWORD, three, 3), LONG(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegSetValueExW(key, L"Odd", 0, 3 /* binary */, three, 3), LONG(ERROR_INVALID_PARAMETER));
    HKEY bad = nullptr;
    // The doubled backslash makes an empty key name. The line break in the next call would split a
    // key's heading in the line-based file.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\\\Twice", 0, nullptr, 0, 0, nullptr, &bad, nullptr),
              LONG(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line\nBreak", 0, nullptr, 0, 0, nullptr, &bad,
                              nullptr),
              LONG(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Missing", 0, 0, &bad), LONG(ERROR_FILE_NOT_FOUND));
    // Neither the refused creates nor the failed open left a handle behind.
    EXPECT_EQ(bad, nullptr);
    RegCloseKey(key);
    DWORD v;
    // A closed handle is refused by queries and by a second close.
    EXPECT_EQ(get_dword(key, L"Text", &v), LONG(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegCloseKey(key), LONG(ERROR_INVALID_HANDLE));
}

// One fault rejects the whole file, including good lines before it: the last case holds a valid
// Landscape value and still reads as empty. Cutting 4 characters removes the end line; cutting 12
// leaves the number as "dword:0".
TEST_F(Registry, ADamagedFileReadsAsEmptyKeysAndIsKeptAside) {
    const std::string good =
        "Vexo registry 1\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Vexo]\n\"Landscape\"=dword:00000001\nend\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut before its end line", good.substr(0, good.size() - 4)},
        {"cut inside a line", good.substr(0, good.size() - 12)},
        {"not a registry", "\x89PNG\r\n\x1a\n"},
        {"a short number", "Vexo registry 1\n[HKEY_LOCAL_MACHINE\\A]\n\"Landscape\"=dword:1\nend\n"},
        {"a value outside any key", "Vexo registry 1\n\"Landscape\"=dword:00000001\nend\n"},
        {"an unknown root", "Vexo registry 1\n[HKEY_NOWHERE\\A]\nend\n"},
        {"an open string", "Vexo registry 1\n[HKEY_LOCAL_MACHINE\\A]\n\"RomInitDir\"=\"abc\nend\n"},
        {"malformed UTF-8", "Vexo registry 1\n[HKEY_LOCAL_MACHINE\\A]\n\"R\"=\"\xC3(\"\nend\n"},
        {"lines after the end", good + "[HKEY_LOCAL_MACHINE\\B]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(temp + "/config/registry.txt", c.text);
        // Removes the copy from the previous case, so the check below can only pass on a copy made
        // for this one.
        std::filesystem::remove(temp + "/config/registry.txt.damaged");
        reload();
        HKEY key = open_vexo();
        DWORD v = 7;
        EXPECT_EQ(get_dword(key, L"Landscape", &v), LONG(ERROR_FILE_NOT_FOUND));
        // The copy must keep the damaged bytes exactly, so nothing the user had is lost.
        EXPECT_EQ(read_file(temp + "/config/registry.txt.damaged"), c.text);
        RegCloseKey(key);
    }
    // The undamaged text is loaded the same way and does give its value, so the misses above come
    // from the damage alone.
    write_file(temp + "/config/registry.txt", good);
    reload();
    HKEY key = open_vexo();
    DWORD v = 0;
    EXPECT_EQ(get_dword(key, L"Landscape", &v), LONG(ERROR_SUCCESS));
    EXPECT_EQ(v, 1u);
    RegCloseKey(key);
}

TEST_F(Registry, AFailedWriteKeepsTheOldFileAndTheChanges) {
    HKEY key = open_vexo();
    set_dword(key, L"FPSLimit", 30);
    RegCloseKey(key);
    const std::string before = read_file(registry_file());
    // A folder where the temporary file should go makes the write fail.
    std::filesystem::create_directory(registry_file() + ".tmp");
    key = open_vexo();
    set_dword(key, L"FPSLimit", 50);
    // The flush reports the failure, and the file still holds the earlier value of 30.
    EXPECT_FALSE(registry_flush());
    EXPECT_EQ(read_file(registry_file()), before);
    std::filesystem::remove(registry_file() + ".tmp");
    // Nothing is set again before this flush, so the 50 it writes must have been kept in memory
    // through the failure.
    EXPECT_TRUE(registry_flush());
    RegCloseKey(key);
    // Reading the file anew shows that 50 reached the disk.
    reload();
    key = open_vexo();
    DWORD v = 0;
    get_dword(key, L"FPSLimit", &v);
    EXPECT_EQ(v, 50u);
    RegCloseKey(key);
}

}  // namespace
