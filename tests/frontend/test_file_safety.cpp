// The user's files under pressure: two programs saving at once, special files where a save or
// a setting should be, and names at the host's length limit. Each save path is the one the
// program uses (the registry, the frontend's file replacement, the core's state file).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "core/vexo_core.h"
#include "device_fixture.h"
#include "frontend/app_state.h"
#include "frontend/files.h"
#include "platform/file_move.h"
#include "tests/common/testdata.h"

namespace {

namespace fs = std::filesystem;

// Reads through one open stream, so on the host a file replaced by a rename in the middle of the
// read still yields the bytes of the file that was opened. A file that cannot be opened gives an
// empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` in a child process that is killed after `seconds`; its exit status, or 200 plus
// the signal that ended it (SIGALRM: it hung).
int in_child(unsigned seconds, const std::function<int()>& body) {
    // The child works on a copy of this process's memory: `body` sees the fixture as it stands,
    // and what it changes in globals or in the core does not come back. Files it writes do.
    const pid_t pid = fork();
    if (pid == 0) {
        // SIGALRM is left at its default action, which ends the process. As signal 14 it comes
        // back as 200 + 14 = 214.
        alarm(seconds);
        try {
            // _exit skips destructors, exit handlers and the flush of output buffers copied from
            // the parent. With a plain return the child would go on running the test and tear down
            // the parent's device folder.
            _exit(body());
        } catch (...) {
            // An exception must not unwind into the test runner's copy in the child. 199 keeps it
            // apart from the 0 and 1 that the body here returns.
            _exit(199);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

// A sorted set, so two listings compare equal whatever order the host returns the entries in.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// `folder` and `host` are made public because the tables of lambdas reach them through a
// FileSafety reference. A test body is a class derived from this one, and protected access through
// a base reference would not compile there.
class FileSafety : public HeadlessDevice {
public:
    using HeadlessDevice::folder;
    using HeadlessDevice::host;

protected:
    // The demo cartridge in the machine, its RAM file beside it in "\Games".
    void SetUp() override {
        HeadlessDevice::SetUp();
        core_init(CoreConfig{});
        ASSERT_EQ(core_load_file(testrom_path("demo.bin").c_str(), &image, &image_size), 0);
        core_insert(image, image_size);
        // No demo.bin is put on the device; the image comes from the test data. The path is set
        // because the name of the cartridge-RAM file is derived from it, here \Games\demo.srm.
        std::wcscpy(rom_path, L"\\Games\\demo.bin");
        fs::create_directories(host(L"\\Games"));
    }
    void TearDown() override {
        // The reverse of SetUp: the image buffer handed to core_insert is freed after the core has
        // been ejected and shut down.
        core_eject();
        core_exit();
        std::free(image);
        rom_path[0] = 0;
        HeadlessDevice::TearDown();
    }
    // Filled by core_load_file and released with std::free in TearDown. The null start value makes
    // that free harmless when loading fails.
    uint8_t* image = nullptr;
    uint32_t image_size = 0;
};

// One writer's save, and whether a file's bytes are some writer's whole save.
struct Saver {
    const char* what;
    // The host path that the parent reads while the writers run; the savers themselves may use a
    // device path for the same file.
    std::function<fs::path(FileSafety&)> target;
    // Runs in a writer's process. False ends that writer with exit status 1.
    std::function<bool(int writer, int round)> save;
    // Runs in the parent, which cannot know whose save it caught, so it has to accept either
    // writer's and refuse a mixture.
    std::function<bool(const std::string& bytes)> whole;
};

// Writer 0 gives 3000 times 'a', writer 1 gives 3000 times 'b', so a file pieced together from
// both saves shows within the value.
std::string settings_pad(int writer) { return std::string(3000, char('a' + writer)); }

bool settings_whole(const std::string& text) {
    const size_t pad = text.find("\"Pad\"=\"");
    // rfind with position 0 is a test for a prefix. The size is checked before the subtraction,
    // which would wrap for a text of fewer than 4 bytes.
    if (text.rfind("Vexo registry 1\n", 0) != 0 || text.size() < 4 || text.compare(text.size() - 4, 4, "end\n") ||
        pad == std::string::npos)
        return false;
    // The searched text "Pad"=" with its quotes is 7 characters long, so pad + 7 is the first
    // letter of the value. That letter names the writer, and the 3001 characters compared are its
    // 3000 letters and the closing quote.
    const char c = text[pad + 7];
    return (c == 'a' || c == 'b') && text.compare(pad + 7, 3001, settings_pad(c - 'a') + "\"") == 0;
}

bool state_whole(const std::string& bytes) {
    return core_state_check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr) == 0;
}

// The state is taken into memory first, and the file is touched only if that succeeded.
bool save_state_bytes(const std::wstring& path) {
    std::vector<uint8_t> s(core_state_size());
    return core_state_save_memory(s.data(), s.size()) == 0 && write_file_replacing(path, s.data(), s.size()) == 0;
}

// For each kind of file two child processes save to the same path over and over while the parent
// keeps reading it. Afterwards both writers must have finished without a failed save, no look may
// have found a partial file, and the folder may hold nothing new but the target.
TEST_F(FileSafety, TwoProgramsSavingAtOnceAlwaysLeaveOneWholeFile) {
    const Saver savers[] = {
        {"settings", [](FileSafety& t) { return t.folder / "registry.txt"; },
         [](int writer, int round) {
             HKEY key = nullptr;
             if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Apps\\Vexo", 0, nullptr, 0, 0, nullptr, &key,
                                 nullptr) != ERROR_SUCCESS)
                 return false;
             const DWORD r = DWORD(round);
             RegSetValueExW(key, L"Round", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&r), 4);
             const std::string narrow = settings_pad(writer);
             const std::wstring pad(narrow.begin(), narrow.end());
             // REG_SZ data is counted in bytes with the terminating zero: 3001 characters, which
             // is 12004 bytes where wchar_t has 4.
             RegSetValueExW(key, L"Pad", 0, REG_SZ, reinterpret_cast<const BYTE*>(pad.c_str()),
                            DWORD((pad.size() + 1) * sizeof(wchar_t)));
             // The flush is the save being tested. Its result is kept so that the key is closed
             // before returning either way.
             const bool ok = RegFlushKey(key) == ERROR_SUCCESS;
             RegCloseKey(key);
             return ok;
         },
         settings_whole},
        {"cartridge RAM", [](FileSafety& t) { return fs::path(t.host(L"\\Games\\demo.srm")); },
         [](int writer, int round) {
             // One byte value fills the whole file. Writer 0 uses 0 to 99 and writer 1 uses 100 to
             // 199 (writer 1 in round 250 writes 150), so the ranges do not meet and a mixture of
             // both writers holds two different values.
             const std::vector<uint8_t> ram(65536, uint8_t(writer * 100 + round % 100));
             return write_file_replacing(L"\\Games\\demo.srm", ram.data(), ram.size()) == 0;
         },
         [](const std::string& b) { return b.size() == 65536 && b.find_first_not_of(b[0]) == std::string::npos; }},
        {"state from the menu", [](FileSafety& t) { return fs::path(t.host(L"\\State.mds")); },
         [](int, int) {
             // Runs the machine on by a frame, so the rounds do not keep saving one unchanged
             // moment.
             core_frame(CoreFrame{});
             return save_state_bytes(L"\\State.mds");
         },
         state_whole},
        {"state from the runner", [](FileSafety& t) { return t.folder / "runner.mds"; },
         [this](int, int) {
             // This saver goes through the core's own save to a host path, not through
             // write_file_replacing. It captures the fixture because `save` is passed just the
             // writer and the round.
             core_frame(CoreFrame{});
             return core_state_save_path((folder / "runner.mds").c_str()) == 0;
         },
         state_whole},
    };
    constexpr int rounds = 500;
    for (const Saver& s : savers) {
        SCOPED_TRACE(s.what);
        const fs::path target = s.target(*this);
        // Listed before the fork, so whatever the writers add shows up as a difference. The list
        // is taken anew for each saver, which lets registry.txt from the first one count as known
        // in the last.
        std::set<std::string> before = names_in(target.parent_path());
        before.erase("registry.txt.lock");
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = fork();
            if (writers[w] == 0) {
                // A writer stuck on a lock is killed after two minutes. It then counts as ended by
                // a signal, and the parent's loop below can finish.
                alarm(120);
                registry_set_file((folder / "registry.txt").string());  // read afresh, as a new program
                try {
                    for (int r = 0; r < rounds; ++r)
                        if (!s.save(w, r)) _exit(1);
                } catch (...) {
                    _exit(2);
                }
                // Without this exit the child would go on with the loop and fork writers of its
                // own.
                _exit(0);
            }
        }
        // While they write, every look at the file finds one whole save.
        int torn = 0, looks = 0, running = 2;
        // -1 marks a writer not yet collected. With WNOHANG waitpid returns 0 and leaves the
        // status alone while the writer runs, so `running` drops once per writer.
        int status[2] = {-1, -1};
        while (running > 0) {
            for (int w = 0; w < 2; ++w)
                if (status[w] == -1 && waitpid(writers[w], &status[w], WNOHANG) == writers[w]) --running;
            // Until the first save has landed there is no file, and that is not counted as a look.
            if (fs::exists(target)) {
                ++looks;
                if (!s.whole(slurp(target))) ++torn;
            }
        }
        for (int st : status) EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "every save succeeded";
        EXPECT_EQ(torn, 0) << "of " << looks << " looks";
        EXPECT_TRUE(s.whole(slurp(target)));
        std::set<std::string> after = names_in(target.parent_path());
        // The target is the one new name allowed, so it must not have been in the folder when
        // `before` was taken.
        after.erase(target.filename().string());
        after.erase("registry.txt.lock");
        EXPECT_EQ(after, before) << "no temporary file is left, no damaged copy made";
    }
}

// Opening a FIFO normally waits until the other end is opened too, so a careless open would hang
// the program. Each attempt therefore runs in a child with a time limit.
TEST_F(FileSafety, SpecialFilesWhereAFileShouldBeAreRefusedWithoutWaiting) {
    const struct {
        const char* what;
        std::wstring device_path;  // where the FIFO lies on the device
        // True when the program turned the FIFO down and came back. It runs in the child, so the
        // changed registry file does not carry over to the next case.
        std::function<bool(FileSafety&)> refused;
    } cases[] = {
        {"settings", L"\\registry.txt",
         [](FileSafety& t) {
             registry_set_file(t.host(L"\\registry.txt"));
             HKEY key = nullptr;
             if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Apps\\Vexo", 0, nullptr, 0, 0, nullptr, &key,
                                 nullptr) != ERROR_SUCCESS)
                 return false;
             const DWORD v = 1;
             RegSetValueExW(key, L"Landscape", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
             // Creating the key has to work even so; the refusal is expected when the settings are
             // written out.
             return !registry_flush();
         }},
        {"cartridge RAM", L"\\Games\\demo.srm",
         [](FileSafety&) {
             // Its outcome is not looked at. What counts is that it returns instead of waiting for
             // a writer at the other end.
             read_cart_ram_file();
             const uint8_t ram[16] = {};
             return _wfopen(L"\\Games\\demo.srm", L"rb") == nullptr &&
                    write_file_replacing(L"\\Games\\demo.srm", ram, sizeof ram) != 0;
         }},
        {"a state picked in Load State", L"\\Games\\State.mds",
         [](FileSafety&) { return load_state_file(L"\\Games\\State.mds") != 0 && !save_state_bytes(L"\\Games\\State.mds"); }},
        {"a screenshot", L"\\Screen000.tga",
         [](FileSafety&) {
             // device_replace_file reports success as true, the opposite sense of
             // write_file_replacing, where success is 0.
             const char pixels[4] = {};
             return _wfopen(L"\\Screen000.tga", L"rb") == nullptr && _wfopen(L"\\Screen000.tga", L"wb") == nullptr &&
                    !device_replace_file(L"\\Screen000.tga", pixels, sizeof pixels);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fifo = host(c.device_path);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // 0 means refused, 1 means something was accepted, 199 means an exception.
        EXPECT_EQ(in_child(10, [&] { return c.refused(*this) ? 0 : 1; }), 0) << "214: it hung";
        struct stat st;
        // lstat looks at the entry itself. A save that had renamed a regular file over the FIFO
        // would fail here.
        EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the FIFO stays as it was";
        unlink(fifo.c_str());
    }
}

TEST_F(FileSafety, ACartridgeRamFileNamedNearTheHostLimitIsSaved) {
    // 83 Japanese characters: the ".srm" name is 253 bytes, no room for a suffix behind it.
    std::wstring stem;
    // The characters run from U+3042 to U+3091, 3 bytes each in UTF-8: 83 * 3 + 4 = 253. With
    // ".new" appended the name would be 257 bytes, past the host's 255, so the temporary file
    // needs a name made in another way.
    for (int i = 0; i < 83; ++i) stem += wchar_t(0x3042 + i % 80);
    const std::wstring ram_name = L"\\Games\\" + stem + L".srm";
    ASSERT_EQ(fs::path(host(ram_name)).filename().string().size(), 253u);
    const std::string bytes(8192, '\x5A');
    EXPECT_EQ(write_file_replacing(ram_name, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(file(ram_name), bytes);
    EXPECT_EQ(names_in(host(L"\\Games")).size(), 1u) << "nothing else beside it";
    // One byte more than the host allows is refused as a name, before the host is asked.
    std::string too_long;
    // 249 bytes of stem and 7 of ".srmx12" make 256.
    EXPECT_FALSE(device_path_to_host((L"\\Games\\" + stem + L".srmx12").c_str(), &too_long));
}

}  // namespace
