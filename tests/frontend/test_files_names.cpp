// The name rules of the frontend's files, the screenshot's TGA layout and the file replacement.
#include <cstring>
#include <vector>

#include "device_fixture.h"
#include "frontend/files.h"
#include "platform/file_move.h"

// Works on names alone, with no file behind them, so it needs no device fixture. The rows differ
// in where the last dot stands relative to the last backslash.
TEST(CartRamName, ExtensionOfTheFileNameBecomesSrm) {
    struct Case {
        const wchar_t* image;
        const wchar_t* ram;
        const char* why;
    } cases[] = {
        {L"\\Storage Card\\Games\\demo.bin", L"\\Storage Card\\Games\\demo.srm", "extension replaced"},
        {L"\\roms\\game.v1.zip", L"\\roms\\game.v1.srm", "only the last dot counts"},
        {L"\\roms\\demo", L"\\roms\\demo.srm", "no extension: appended"},
        {L"\\my.roms\\demo", L"\\my.roms\\demo.srm", "a dot in a folder name is no extension"},
        {L"\\my.roms\\demo.gen", L"\\my.roms\\demo.srm", "dotted folder and an extension"},
        {L"\\roms\\demo.", L"\\roms\\demo.srm", "empty extension"},
        {L"demo", L"demo.srm", "relative name without a folder"},
    };
    for (const Case& c : cases) EXPECT_EQ(cart_ram_file_name(c.image), c.ram) << c.why;
}

// The number is padded with zeros to three digits but not cut to three: 1000 keeps its four. The
// search for a free name stops before it gets that far, as a later test shows.
TEST(ScreenshotName, AtLeastThreeDigits) {
    EXPECT_EQ(screenshot_file_name(0), L"\\Screen000.tga");
    EXPECT_EQ(screenshot_file_name(7), L"\\Screen007.tga");
    EXPECT_EQ(screenshot_file_name(999), L"\\Screen999.tga");
    EXPECT_EQ(screenshot_file_name(1000), L"\\Screen1000.tga");
}

// The folder is cut at its second backslash before \Windows\tgetfile.dll is added. "\Storage\My
// Documents" is cut to "\Storage", while "\My Documents" has one backslash and stays whole.
TEST(TgetfileFallback, PersonalFolderUpToItsSecondBackslash) {
    EXPECT_EQ(tgetfile_fallback_path(L"\\My Documents"), L"\\My Documents\\Windows\\tgetfile.dll");
    EXPECT_EQ(tgetfile_fallback_path(L"\\Storage\\My Documents"), L"\\Storage\\Windows\\tgetfile.dll");
}

using ScreenshotNumbering = HeadlessDevice;

TEST_F(ScreenshotNumbering, SkipsExistingFilesAndStaysOnTheFreeOne) {
    // The search starts from this shared number, so a value left by another test would change the
    // names found here.
    screenshot_number = 0;
    put_file(L"\\Screen000.tga", "x");
    put_file(L"\\Screen001.tga", "x");
    EXPECT_EQ(next_screenshot_name(), L"\\Screen002.tga");
    // The number stays on the free name instead of moving past it, so a screenshot that fails to
    // be written leaves no gap.
    EXPECT_EQ(screenshot_number, 2);
    EXPECT_EQ(next_screenshot_name(), L"\\Screen002.tga") << "nothing written yet: same name";
    put_file(L"\\Screen002.tga", "x");
    EXPECT_EQ(next_screenshot_name(), L"\\Screen003.tga");
}

TEST_F(ScreenshotNumbering, AllThousandPresentGiveNoNameAndOverwriteNothing) {
    screenshot_number = 0;
    for (int i = 0; i < 1000; ++i) put_file(screenshot_file_name(i), "x");
    // An empty name is the answer when 000 to 999 are taken. The caller gets no name to write to,
    // rather than an old one.
    EXPECT_EQ(next_screenshot_name(), L"");
    EXPECT_FALSE(exists(L"\\Screen1000.tga"));
    DeleteFileW(L"\\Screen500.tga");
    // Puts the start of the search below the freed number again.
    screenshot_number = 0;
    EXPECT_EQ(next_screenshot_name(), L"\\Screen500.tga") << "a freed name is found again";
}

TEST(TgaImage, HeaderRowsBottomFirstAndChannelsFromRgb565) {
    // A 3 x 2 screen: top row red, green, blue maxima; bottom row white, black, a mixed value.
    const uint16_t screen[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8A51};
    // The numbers after the pointer are the byte step to the next pixel, the byte step to the next
    // row, the width and the height: 2 bytes per pixel and 3 * 2 = 6 per row.
    std::string tga = tga_image(reinterpret_cast<const uint8_t*>(screen), 2, 6, 3, 2);
    // Image type 2 is uncompressed true colour. Width 3 and height 2 are stored low byte first,
    // followed by 24 bits per pixel. The last byte, 0, puts the origin at the bottom left, which
    // is why the bottom row comes first in the data.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0};
    ASSERT_EQ(tga.size(), 18u + 3 * 2 * 3);
    EXPECT_EQ(std::memcmp(tga.data(), header, 18), 0);
    // 0x8A51: blue (p << 3) & 0xFF = 0x88, green (p >> 3) & 0xFC = 0x48, red (p >> 8) & 0xF8 = 0x88.
    const uint8_t pixels[18] = {0xF8, 0xFC, 0xF8, 0x00, 0x00, 0x00, 0x88, 0x48, 0x88,   // bottom row
                                0x00, 0x00, 0xF8, 0x00, 0xFC, 0x00, 0xF8, 0x00, 0x00};  // top row
    // The bytes of a pixel are in the order blue, green, red. The channels are shifted up without
    // filling the low bits, so white comes out as F8 FC F8 and not as FF FF FF.
    EXPECT_EQ(std::memcmp(tga.data() + 18, pixels, 18), 0);
}

TEST(TgaImage, PitchesOnlyChangeWhereThePixelsAreRead) {
    // The same picture stored column-major from the right (a physically landscape buffer).
    const uint16_t natural[6] = {1, 2, 3, 4, 5, 6};
    const uint16_t rotated[6] = {3, 6, 2, 5, 1, 4};  // column x at (2 - x) * 2 pixels
    std::string a = tga_image(reinterpret_cast<const uint8_t*>(natural), 2, 6, 3, 2);
    // The pointer starts at the top left pixel, value 1 at index 4. A step right goes back 4 bytes
    // to index 2, value 2; a step down goes forward 2 bytes to index 5, value 4. A negative step
    // needs the pointer to start at that pixel, not at the start of the buffer.
    std::string b = tga_image(reinterpret_cast<const uint8_t*>(rotated + 4), -4, 2, 3, 2);
    EXPECT_EQ(a, b);
}

TEST(TgaImage, WholeDefaultScreenSize) {
    std::vector<uint16_t> screen(240 * 320);
    // 18 bytes of header and 240 * 320 * 3 = 230400 bytes of pixels. The row step is 240 * 2 =
    // 480.
    EXPECT_EQ(tga_image(reinterpret_cast<const uint8_t*>(screen.data()), 2, 480, 240, 320).size(), 230418u);
}

using FileReplacing = HeadlessDevice;

TEST_F(FileReplacing, NewContentReplacesTheOldAndLeavesNoTemporary) {
    // The old content is longer on purpose: overwriting it in place without truncating would leave
    // its tail behind "new".
    put_file(L"\\Saves\\game.srm", "old bytes, longer than the new");
    ASSERT_EQ(write_file_replacing(L"\\Saves\\game.srm", "new", 3), 0);
    EXPECT_EQ(file(L"\\Saves\\game.srm"), "new");
    EXPECT_FALSE(exists(L"\\Saves\\game.srm.new"));
}

TEST_F(FileReplacing, FailureKeepsTheOldFile) {
    // The target is a folder: the new file is written but cannot take its place.
    std::filesystem::create_directories(host(L"\\Saves\\game.srm"));
    // A file inside keeps the folder from being empty, so a rename cannot take its place, and it
    // shows afterwards whether the content was spared.
    put_file(L"\\Saves\\game.srm\\keep", "kept");
    EXPECT_EQ(write_file_replacing(L"\\Saves\\game.srm", "new", 3), 1);
    EXPECT_EQ(file(L"\\Saves\\game.srm\\keep"), "kept");
    EXPECT_FALSE(exists(L"\\Saves\\game.srm.new")) << "the half-done file is removed";
    // A folder that does not exist: nothing can be written at all.
    EXPECT_EQ(write_file_replacing(L"\\Missing\\game.srm", "new", 3), 1);
}

TEST_F(FileReplacing, MoveWithoutReplaceRefusesAnExistingTarget) {
    put_file(L"\\a.txt", "a");
    put_file(L"\\b.txt", "b");
    EXPECT_FALSE(MoveFileW(L"\\a.txt", L"\\b.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExW(L"\\a.txt", L"\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(file(L"\\b.txt"), "a");
    // The move before this took a.txt away, so now it is the source that is missing.
    EXPECT_FALSE(MoveFileW(L"\\a.txt", L"\\c.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // b.txt does exist here, so the refusal comes from the target path that leaves the device
    // folder.
    EXPECT_FALSE(MoveFileW(L"\\b.txt", L"\\..\\escape.txt")) << "the sandbox holds for moves too";
}
