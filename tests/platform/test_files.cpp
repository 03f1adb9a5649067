/*
 * Checks how device paths are turned into host files and what the file calls do with them. Each
 * test builds a host folder tree directly with the standard library, then goes through the device
 * calls and compares results, error codes and the host files left behind. A folder beside the
 * device root stands for everything a device path must not reach. The tests share the root made by
 * the fixture, and GetLastError is read straight after the call it belongs to.
 */
#include <unistd.h>

#include <set>

#include "platform/files.h"
#include "tests/platform/platform_fixture.h"

namespace {

class Files : public PlatformTest {
protected:
    // The base SetUp must run first, since it creates temp and starts the device that the paths
    // here hang from.
    void SetUp() override {
        PlatformTest::SetUp();
        outside = temp + "/outside";
        write_file(outside + "/secret.txt", "secret");
        write_file(root() + "/Storage Card/Games/Demo.BIN", "rom");
    }
    // Returns the names in the order the calls give them, because the tests also check sorting. A
    // failed first call gives an empty list whatever the reason, so tests that care about the
    // error call FindFirstFileW themselves.
    std::vector<std::wstring> list(LPCWSTR pattern) {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW d;
        HANDLE h = FindFirstFileW(pattern, &d);
        if (h == INVALID_HANDLE_VALUE) return names;
        do names.push_back(d.cFileName);
        while (FindNextFileW(h, &d));
        // Read before FindClose, which could replace the last error. It tells a normal end of the
        // listing from a failure midway.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return names;
    }
    std::string outside;
};

// Parts that exist come back in their stored spelling, and parts that don't keep the spelling
// asked for. Single dots and doubled separators drop out, a bare name starts at the root, and the
// root itself has no trailing slash.
TEST_F(Files, DevicePathsMapBelowTheRootWithoutRegardToCase) {
    const struct {
        LPCWSTR device;
        std::string host;
    } cases[] = {
        {L"\\Storage Card\\Games\\demo.bin", "/Storage Card/Games/Demo.BIN"},
        {L"/storage card/GAMES/Demo.bin", "/Storage Card/Games/Demo.BIN"},
        {L"\\Storage Card\\Games\\demo.srm", "/Storage Card/Games/demo.srm"},  // not there yet
        {L"zout.txt", "/zout.txt"},
        {L"\\Screen000.tga", "/Screen000.tga"},
        {L"\\.\\Storage Card\\\\.\\x", "/Storage Card/x"},
        {L"\\New\\Deeper\\file", "/New/Deeper/file"},
        {L"\\", ""},
    };
    // The results are compared with the root after links are resolved, as the temporary folder may
    // itself be reached through one.
    const std::string real_root = std::filesystem::canonical(root());
    for (const auto& c : cases) {
        std::string host;
        ASSERT_TRUE(device_path_to_host(c.device, &host)) << c.host;
        EXPECT_EQ(host, real_root + c.host);
    }
}

TEST_F(Files, HostilePathsAreRefused) {
    std::filesystem::create_symlink(outside, root() + "/link-out");
    std::filesystem::create_symlink(outside + "/secret.txt", root() + "/Storage Card/secret-link");
    std::filesystem::create_symlink(temp + "/nowhere", root() + "/dangling");
    std::filesystem::create_symlink("Storage Card/Games", root() + "/games-link");  // stays inside
    // A ".." is refused even where it would stay inside the root, as in \Storage Card\Games\..
    // here. The rest cover drive letters, links that lead out or nowhere, control characters, a
    // trailing dot, wildcards and a lone surrogate.
    const LPCWSTR hostile[] = {
        L"..\\outside\\secret.txt",
        L"\\..\\outside\\secret.txt",
        L"\\Storage Card\\..\\..\\outside\\secret.txt",
        L"/../outside/secret.txt",
        L"\\Storage Card\\Games\\..",
        L"\\...\\x",
        L"C:\\Windows\\x",
        L"\\link-out\\secret.txt",
        L"\\link-out",
        L"\\Storage Card\\secret-link",
        L"\\dangling",
        L"\\dangling\\new.txt",
        L"\\a\x01name",
        L"\\name.",
        L"\\wild*",
        L"\\bad\xD800surrogate",
    };
    for (LPCWSTR path : hostile) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
        std::string host;
        EXPECT_FALSE(device_path_to_host(path, &host)) << host;
        EXPECT_EQ(_wfopen(path, L"rb"), nullptr);
        // Opening for writing is the telling case: a refusal that came too late would already have
        // emptied or created a file, which the checks after the loop would show.
        EXPECT_EQ(_wfopen(path, L"wb"), nullptr);
        EXPECT_FALSE(DeleteFileW(path));
        EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    }
    // An absolute host path is only a device path: it lands inside the root.
    std::string host;
    ASSERT_TRUE(device_path_to_host(L"/tmp/x", &host));
    EXPECT_EQ(host, std::filesystem::canonical(root()).string() + "/tmp/x");
    EXPECT_EQ(read_file(outside + "/secret.txt"), "secret");
    // Writing through a dangling link would create its target, so the target must still be
    // missing.
    EXPECT_FALSE(std::filesystem::exists(temp + "/nowhere"));
    // A link that stays inside is followed.
    EXPECT_EQ(GetFileAttributesW(L"\\games-link\\demo.bin"), FILE_ATTRIBUTE_NORMAL);
    // Links that lead out or nowhere are left out of listings too. The order ignores case: by byte
    // value, "Storage Card" would come before "games-link".
    EXPECT_EQ(list(L"\\*"), (std::vector<std::wstring>{L"games-link", L"Storage Card"}));
}

TEST_F(Files, StreamsAndFilesWorkOnDevicePaths) {
    FILE* f = _wfopen(L"\\Storage Card\\Games\\demo.srm", L"w+b");
    ASSERT_NE(f, nullptr);
    std::fputs("ram", f);
    std::fclose(f);
    EXPECT_EQ(read_file(root() + "/Storage Card/Games/demo.srm"), "ram");
    EXPECT_EQ(_wfopen(L"\\Storage Card", L"rb"), nullptr);  // a folder
    EXPECT_EQ(_wfopen(L"zout.txt", L"rq"), nullptr);        // not a mode
    // Opening for writing creates a file but not its missing parent folder.
    EXPECT_EQ(_wfopen(L"\\Missing\\x.txt", L"wb"), nullptr);
    EXPECT_EQ(GetFileAttributesW(L"\\Storage Card"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(CreateDirectoryW(L"\\Storage Card\\States", nullptr));
    EXPECT_FALSE(CreateDirectoryW(L"\\Storage Card\\States", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // DeleteFileW takes files only; the folder made above is refused.
    EXPECT_FALSE(DeleteFileW(L"\\Storage Card\\States"));
    EXPECT_TRUE(DeleteFileW(L"\\STORAGE CARD\\games\\DEMO.SRM"));
    EXPECT_FALSE(std::filesystem::exists(root() + "/Storage Card/Games/demo.srm"));
    EXPECT_FALSE(DeleteFileW(L"\\Storage Card\\Games\\demo.srm"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, AMountedHostFolderAppearsAsADeviceFolder) {
    const std::string cartridges = temp + "/cartridges";
    write_file(cartridges + "/sonic.bin", "rom");
    write_file(cartridges + "/notes.txt", "text");
    // A mount needs a host folder that exists, and the device root cannot be replaced by one.
    EXPECT_FALSE(device_mount(L"\\Storage Card", temp + "/missing"));
    EXPECT_FALSE(device_mount(L"\\", cartridges));
    ASSERT_TRUE(device_mount(L"\\Storage Card", cartridges));
    EXPECT_EQ(GetFileAttributesW(L"\\Storage Card\\sonic.bin"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(L"\\Storage Card\\Games"), INVALID_FILE_ATTRIBUTES);  // hidden by the mount
    std::string host;
    EXPECT_FALSE(device_path_to_host(L"\\Storage Card\\..\\secret.txt", &host));
    EXPECT_EQ(list(L"\\Storage Card\\*.bin"), std::vector<std::wstring>{L"sonic.bin"});
    EXPECT_EQ(list(L"\\Storage Card\\*.*"), (std::vector<std::wstring>{L"notes.txt", L"sonic.bin"}));
    // \Cards exists nowhere on the host, yet it shows up as the parent of a mount. "Storage Card"
    // is listed once although the root holds a real folder of that name beneath the mount.
    ASSERT_TRUE(device_mount(L"\\Cards\\Two", cartridges));
    EXPECT_EQ(list(L"\\*"), (std::vector<std::wstring>{L"Cards", L"Storage Card"}));
    // A fresh device forgets its mounts.
    start(device_model_for(DeviceKind::PocketPc240));
    EXPECT_EQ(GetFileAttributesW(L"\\Storage Card\\sonic.bin"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Files, ListingsFilterSortAndReportSizes) {
    write_file(root() + "/Storage Card/Games/b.gen", "12345");
    write_file(root() + "/Storage Card/Games/A.smd", "");
    std::filesystem::create_directory(root() + "/Storage Card/Games/Sub");
    // The control character makes this name unusable as a device path, so the listing leaves it
    // out.
    write_file(root() + "/Storage Card/Games/bad\x01name", "");
    EXPECT_EQ(list(L"\\Storage Card\\Games\\*"),
              (std::vector<std::wstring>{L"A.smd", L"b.gen", L"Demo.BIN", L"Sub"}));
    // The question mark stands for one character, so A.smd and b.gen match but Demo.BIN does not.
    EXPECT_EQ(list(L"\\Storage Card\\Games\\?.*"), (std::vector<std::wstring>{L"A.smd", L"b.gen"}));
    WIN32_FIND_DATAW d;
    // A pattern without wildcards finds that one file, again without regard to case.
    HANDLE h = FindFirstFileW(L"\\Storage Card\\Games\\B.GEN", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.nFileSizeLow, 5u);
    EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    FindClose(h);
    // The first close ends the handle, so a second one fails.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(FindFirstFileW(L"\\Storage Card\\Games\\*.zip", &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing folder gives a different error from an existing folder in which nothing matches.
    EXPECT_EQ(FindFirstFileW(L"\\Nowhere\\*", &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(L"\\..\\*", &d), INVALID_HANDLE_VALUE);
}

}  // namespace
