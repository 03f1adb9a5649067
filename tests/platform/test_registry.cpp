/*
 * Exercises the registry calls against a real settings file: values are set through a key handle,
 * the file's text is checked or replaced on disk, and the file is read again as a new run would.
 * The middle tests feed it damaged or partly unreadable text and check what survives and which
 * copies are set aside. The last two cover saving: a write stopped by a file size limit in a child
 * process, and a path that is a symbolic link. A test that writes the file by hand must set the
 * registry file again before it opens a key.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <set>

#include "platform/system.h"
#include "tests/platform/platform_fixture.h"

namespace {

class Registry : public PlatformTest {
protected:
    // Creates the key when it is missing, so it also works after a damaged or empty file was
    // loaded. The caller closes the handle.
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
    static LONG get_dword(HKEY key, LPCWSTR name, DWORD* v) {
        // size goes in as the room at v and comes back as the size of the value, so it has to be
        // set afresh for each query.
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
    // The path differs from the first one in case alone, so it must open the same key instead of
    // creating a second one.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"software\\apps\\VEXO", 0, nullptr, 0, 0, nullptr, &again,
                              &disposition),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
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

    // No registry_flush comes before this read: the values must be on disk by the time RegCloseKey
    // returns.
    const std::string text = read_file(registry_file());
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Vexo]"), std::string::npos) << text;
    // Numbers are written as eight hex digits: 22050 is 0x5622.
    EXPECT_NE(text.find("\"SoundSampleRate\"=dword:00005622"), std::string::npos) << text;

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
    // The size counts the text and its terminator in bytes, not the 260 characters that were
    // handed in, so the stray x at index 200 was dropped.
    EXPECT_EQ(size, (std::wcslen(dir) + 1) * sizeof(wchar_t));
    EXPECT_EQ(get_dword(key, L"FPSLimit", &v), LONG(ERROR_FILE_NOT_FOUND));
    RegCloseKey(key);
}

TEST_F(Registry, QueriesReportSizesAndRefuseBadArguments) {
    HKEY key = open_vexo();
    const wchar_t text[] = L"abc";
    RegSetValueExW(key, L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    DWORD size = 0;
    // With no data buffer the call succeeds and just reports the size needed: three letters and
    // the terminator.
    EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, nullptr, &size), LONG(ERROR_SUCCESS));
    EXPECT_EQ(size, sizeof text);
    // Room for two characters where four are needed: the query fails, yet size still tells the
    // caller how much to allocate.
    wchar_t small[2];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              LONG(ERROR_MORE_DATA));
    EXPECT_EQ(size, sizeof text);
    const BYTE three[3] = {};
    // A REG_DWORD must be exactly four bytes long, and a binary value is refused whatever its
    // length.
    EXPECT_EQ(RegSetValueExW(key, L"Odd", 0, REG_DWORD, three, 3), LONG(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegSetValueExW(key, L"Odd", 0, 3 /* binary */, three, 3), LONG(ERROR_INVALID_PARAMETER));
    HKEY bad = nullptr;
    // Two backslashes in a row leave an empty key name between them. The next path holds a line
    // break, which could not stand in the file, where a key's path takes up one line.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\\\Twice", 0, nullptr, 0, 0, nullptr, &bad, nullptr),
              LONG(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line\nBreak", 0, nullptr, 0, 0, nullptr, &bad,
                              nullptr),
              LONG(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Missing", 0, 0, &bad), LONG(ERROR_FILE_NOT_FOUND));
    // None of the three failed calls may have stored a handle.
    EXPECT_EQ(bad, nullptr);
    RegCloseKey(key);
    DWORD v;
    EXPECT_EQ(get_dword(key, L"Text", &v), LONG(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegCloseKey(key), LONG(ERROR_INVALID_HANDLE));
}

TEST_F(Registry, ADamagedFileReadsAsEmptyKeysAndEveryCopyIsKept) {
    const std::string good =
        "Vexo registry 1\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Vexo]\n\"Landscape\"=dword:00000001\nend\n";
    // The first two cases cut the good text from its end. Dropping 4 characters removes the end
    // line; dropping 12 also takes the last 8 of the value line, leaving "dword:0". The last case
    // keeps a proper end line after 2 MiB of blank lines, so its size is the one thing wrong with
    // it.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut before its end line", good.substr(0, good.size() - 4)},
        {"cut inside a line", good.substr(0, good.size() - 12)},
        {"not a registry", "\x89PNG\r\n\x1a\n"},
        {"larger than any registry", good.substr(0, good.size() - 4) + std::string(1 << 21, '\n') + "end\n"},
    };
    const std::string file = temp + "/config/registry.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file, c.text);
        reload();
        HKEY key = open_vexo();
        DWORD v = 7;
        EXPECT_EQ(get_dword(key, L"Landscape", &v), LONG(ERROR_FILE_NOT_FOUND));
        RegCloseKey(key);
    }
    // Each damaged file has a name of its own: a later one never overwrites an earlier one.
    for (size_t n = 0; n < std::size(cases); ++n) {
        // The first copy has no number and the later ones count from 2: n = 0 gives ".damaged", n
        // = 1 gives ".damaged.2", n = 3 gives ".damaged.4".
        const std::string aside = file + ".damaged" + (n ? "." + std::to_string(n + 1) : "");
        EXPECT_EQ(read_file(aside), cases[n].text) << aside;
    }
    // The uncut text must load, which shows that the cases above failed through their damage and
    // not through a mistake in the base text.
    write_file(file, good);
    reload();
    HKEY key = open_vexo();
    DWORD v = 0;
    EXPECT_EQ(get_dword(key, L"Landscape", &v), LONG(ERROR_SUCCESS));
    EXPECT_EQ(v, 1u);
    RegCloseKey(key);
}

TEST_F(Registry, OnlyUnreadableLinesAreLeftOut) {
    const std::string head = "Vexo registry 1\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Vexo]\n";
    const std::string landscape = "\"Landscape\"=dword:00000001\n";
    // substr(16) drops the 16 characters of the header line, so that a bad line can be put between
    // the header and the key. Most bad lines stand before Landscape, which shows that reading goes
    // on after them. In the UTF-8 case, C3 opens a two-byte sequence that the bracket cannot
    // complete.
    const struct {
        const char* what;
        std::string text;
        DWORD landscape;  // 0: not there
        bool copy_kept;   // the unreadable lines are kept in a copy
    } cases[] = {
        {"CRLF line ends", "Vexo registry 1\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Vexo]\r\n\"Landscape\"=dword:00000001\r\nend\r\n", 1, false},
        {"upper-case hex", head + "\"Landscape\"=dword:0000001E\nend\n", 30, false},
        {"an empty file", "", 0, false},
        {"a negative decimal", head + "\"FPSLimit\"=dword:-0000030\n" + landscape + "end\n", 1, true},
        {"a line of garbage", head + "@@ garbage @@\n" + landscape + "end\n", 1, true},
        {"a short number", head + "\"FPSLimit\"=dword:1\n" + landscape + "end\n", 1, true},
        {"a value outside any key", "Vexo registry 1\n\"FPSLimit\"=dword:00000001\n" + head.substr(16) + landscape + "end\n", 1, true},
        {"an unknown root", "Vexo registry 1\n[HKEY_NOWHERE\\A]\n\"X\"=dword:00000001\n" + head.substr(16) + landscape + "end\n", 1, true},
        {"an open string", head + "\"RomInitDir\"=\"abc\n" + landscape + "end\n", 1, true},
        {"malformed UTF-8", head + "\"R\"=\"\xC3(\"\n" + landscape + "end\n", 1, true},
        {"lines after the end", head + landscape + "end\n[HKEY_LOCAL_MACHINE\\B]\n", 1, true},
    };
    const std::string file = temp + "/config/registry.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the copy left by the previous case. Otherwise the check for a copy below could
        // pass on the old one, and a new copy might get a numbered name.
        std::filesystem::remove(file + ".damaged");
        write_file(file, c.text);
        reload();
        HKEY key = open_vexo();
        DWORD v = 0;
        EXPECT_EQ(get_dword(key, L"Landscape", &v), LONG(c.landscape ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND));
        if (c.landscape) {
            EXPECT_EQ(v, c.landscape);
        }
        // Where a case has an FPSLimit line it is malformed or outside a key, so it must be left
        // out whole and not read as some partial number.
        EXPECT_EQ(get_dword(key, L"FPSLimit", &v), LONG(ERROR_FILE_NOT_FOUND));
        RegCloseKey(key);
        EXPECT_TRUE(std::filesystem::exists(file)) << "not set aside as damaged";
        EXPECT_EQ(std::filesystem::exists(file + ".damaged"), c.copy_kept);
        if (c.copy_kept) {
            // The copy holds the complete original text, not just the lines that were left out.
            EXPECT_EQ(read_file(file + ".damaged"), c.text);
        }
    }
}

// Runs `body` in a child process whose files may not grow past `limit` bytes (the soft limit:
// the child may raise it again). The host program's start is all that keeps the signal of an
// over-limit write from killing it. The child's exit status, or 200 plus its signal.
template <class Body>
int with_file_size_limit(rlim_t limit, Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // A child inherits its parent's signal handling, so the default is restored first. Doing
        // this after device_start would undo the protection that the test is there to check.
        signal(SIGXFSZ, SIG_DFL);
        device_start(device_model_for(DeviceKind::PocketPc240), headless_backend());
        // The hard limit stays unlimited so that the body can raise the soft one later. If the
        // system refuses, the child exits with 100, which differs from the body's own codes.
        rlimit r{limit, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(100);
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // process.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

TEST_F(Registry, AWriteOverTheFileSizeLimitFailsAndKeepsTheOldFileAndTheChanges) {
    HKEY key = open_vexo();
    set_dword(key, L"FPSLimit", 30);
    RegCloseKey(key);
    const std::string before = read_file(registry_file());
    const std::string folder = temp + "/config";
    // Changing 30 to 50 keeps the file's length, so that alone would fit within the 16 spare
    // bytes. The 400-character string is what pushes the save over the limit.
    const int rc = with_file_size_limit(before.size() + 16, [&] {
        HKEY k = open_vexo();
        set_dword(k, L"FPSLimit", 50);
        const std::wstring long_text(400, L'x');
        RegSetValueExW(k, L"RomInitDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(long_text.c_str()),
                       DWORD((long_text.size() + 1) * sizeof(wchar_t)));
        if (registry_flush()) return 1;
        if (read_file(registry_file()) != before) return 2;
        rlimit r{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &r);
        return registry_flush() ? 0 : 3;  // the changes were kept for the next try
    });
    EXPECT_EQ(rc, 0) << "1: reported success, 2: old file changed, 3: changes lost, 225: killed by SIGXFSZ";
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"registry.txt", "registry.txt.lock"})) << "no temporary file left";
    // The child changed its own copy of the registry in memory, so the parent has to read the file
    // to see the 50.
    reload();
    key = open_vexo();
    DWORD v = 0;
    get_dword(key, L"FPSLimit", &v);
    EXPECT_EQ(v, 50u);
    RegCloseKey(key);
}

TEST_F(Registry, ASettingsFileThatIsALinkHasItsTargetReplaced) {
    const std::string target = temp + "/dotfiles/vexo-registry.txt";
    write_file(target, "Vexo registry 1\nend\n");
    std::filesystem::create_directories(temp + "/linked");
    std::filesystem::create_symlink(target, temp + "/linked/registry.txt");
    registry_set_file(temp + "/linked/registry.txt");
    HKEY key = open_vexo();
    set_dword(key, L"FPSLimit", 50);
    EXPECT_EQ(RegCloseKey(key), LONG(ERROR_SUCCESS));
    // Renaming a new file over the given path would put a plain file where the link was and leave
    // the target stale. Both checks are needed: the link is still there, and its target holds 50
    // as 0x32.
    EXPECT_TRUE(std::filesystem::is_symlink(temp + "/linked/registry.txt"));
    EXPECT_NE(read_file(target).find("\"FPSLimit\"=dword:00000032"), std::string::npos);
}

}  // namespace
