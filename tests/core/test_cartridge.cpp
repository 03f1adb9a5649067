// Cartridge loading from fixture files written into a temporary folder: plain and zipped, linear
// and interleaved, and the damaged inputs that must fail cleanly.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/machine.h"
#include "tests/common/copier_layout.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Writes small files into a folder of its own for each test, loads them and compares the result
// with the content they were made from. The fixture builds the plain files and archives; load()
// runs a file through both the path and the memory entry point and requires equal results, and
// expect_image() then checks the bytes in 68000 order. Loading also changes the global bank_map,
// so the fixture empties it before a test and frees its buffer afterwards. Images come back
// malloc'ed and belong to a Loaded, which takes one load only.
struct ZipMember {
    std::string name;
    Bytes data;
    // Stored raw with these header values instead of the true ones.
    std::optional<uint32_t> claimed_size = std::nullopt;
    // Setting either of the two makes write_zip store the member raw; the one left empty is then
    // filled with the true value.
    std::optional<uint32_t> claimed_crc = std::nullopt;
};

class CartridgeTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's files.
        dir = fs::temp_directory_path() /
              ("vexo-cart-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        bank_map = {};
    }
    void TearDown() override {
        // The buffer has to go before the table is cleared, since the only pointer to it is lost
        // then. In tests that never got one the pointer is null, which free() accepts.
        std::free(bank_map.swap_buffer);
        bank_map = {};
        fs::remove_all(dir);
    }

    std::string write_plain(const std::string& name, const Bytes& data) {
        std::string path = (dir / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // An empty vector may have a null data pointer, so nothing is written for it; the fopen()
        // above has already created the file with length 0.
        if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        return path;
    }

    std::string write_zip(const std::string& name, const std::vector<ZipMember>& members) {
        std::string path = (dir / name).string();
        zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
        EXPECT_NE(zf, nullptr);
        for (const ZipMember& m : members) {
            // minizip takes the size and CRC from the caller only for a raw member, so one claimed
            // value is enough to switch to method 0 and the raw close. The bytes are then stored
            // as they are, and the header may contradict them.
            bool raw = m.claimed_size || m.claimed_crc;
            int method = raw ? 0 : Z_DEFLATED;
            EXPECT_EQ(zipOpenNewFileInZip2(zf, m.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                           method, Z_DEFAULT_COMPRESSION, raw ? 1 : 0),
                      ZIP_OK);
            if (!m.data.empty()) zipWriteInFileInZip(zf, m.data.data(), unsigned(m.data.size()));
            if (raw) {
                // In raw mode minizip does not work out the CRC itself, so the true one is made
                // here for members that only lie about their size.
                uLong crc = crc32(0, m.data.data(), uInt(m.data.size()));
                zipCloseFileInZipRaw(zf, m.claimed_size.value_or(uint32_t(m.data.size())),
                                     m.claimed_crc.value_or(uint32_t(crc)));
            } else {
                zipCloseFileInZip(zf);
            }
        }
        zipClose(zf, nullptr);
        return path;
    }
};

// 68000-order bytes 0x00, 0x01, 0x02, ... (with a seed so that blocks differ).
Bytes counting(size_t n, uint8_t seed = 0) {
    Bytes b(n);
    // Steps by 7 so that neighbouring bytes differ. 512 * 7 is a multiple of 256, so without the
    // block number i >> 9 all 512-byte blocks would be equal: with seed 0, byte 0 is 0 and byte
    // 512 is 1.
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + (i >> 9) + seed);
    return b;
}

// The byte of 68000 address a in a loaded image.
uint8_t at(const uint8_t* image, uint32_t a) { return image[a ^ 1]; }

// Owns the image of one load and frees it at the end of the scope. A copy would free the same
// image a second time, so it is handed on by reference.
struct Loaded {
    int rc = -1;
    uint8_t* image = nullptr;
    uint32_t length = 0;
    ~Loaded() { std::free(image); }
};

// Returns nothing for a path that is not a regular file, so a folder, FIFO or device is never
// opened here. A short read also gives an empty result instead of a partly filled one.
Bytes file_bytes(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    Bytes b(fs::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f && !b.empty() && std::fread(b.data(), 1, b.size(), f) != b.size()) b.clear();
    if (f) std::fclose(f);
    return b;
}

// Loads the file, and its bytes from memory too: both paths must give the same image.
void load(const std::string& path, Loaded& out) {
    out.rc = cartridge_load(path.c_str(), &out.image, &out.length);
    Bytes bytes = file_bytes(path);
    Loaded mem;
    mem.rc = cartridge_load_memory(bytes.data(), bytes.size(), &mem.image, &mem.length);
    // A failed ASSERT leaves only this function, so a test still has to look at out.rc before it
    // touches the image.
    ASSERT_EQ(mem.rc, out.rc);
    if (out.rc != 0) return;
    ASSERT_EQ(mem.length, out.length);
    // The comparison runs to the end of the padded buffer: the length rounded up to 4, plus 4
    // more. A length of 5 gives 8 + 4 = 12 bytes.
    uint32_t padded = ((out.length + 3) & ~3u) + 4;
    EXPECT_EQ(Bytes(mem.image, mem.image + padded), Bytes(out.image, out.image + padded));
}

// Every byte of the expected 68000-order content at its address, and zeros past it up to the
// buffer's padded end.
void expect_image(const Loaded& got, const Bytes& content, uint32_t length) {
    ASSERT_EQ(got.rc, 0);
    ASSERT_NE(got.image, nullptr);
    ASSERT_EQ(got.length, length);
    uint32_t padded = ((length + 3) & ~3u) + 4;
    for (uint32_t a = 0; a + 1 < length; ++a)
        ASSERT_EQ(at(got.image, a), a < content.size() ? content[a] : 0) << "address " << a;
    // Starts one past the content's size because the swap moves the last byte of an odd content up
    // by one index: 13 bytes end at image[12 ^ 1], which is index 13, and the zeros begin at 14.
    for (uint32_t i = uint32_t(content.size()) + 1; i < padded; ++i)
        ASSERT_EQ(got.image[i], 0) << "padding byte " << i;
}

TEST_F(CartridgeTest, PlainFilesAreConvertedIntoCoreByteOrder) {
    struct Case {
        const char* what;
        Bytes file;
        Bytes content;  // 68000 order after loading
        uint32_t length;
    };
    Bytes two_blocks = counting(2 * 16384);
    // Exactly 32 blocks of 16384 bytes. It is used both bare and through copier_interleave, and
    // the same content has to come back from the two files.
    Bytes big_linear = counting(524288, 3);
    const Case cases[] = {
        {"an even linear dump has every word swapped", counting(8), counting(8), 8},
        {"a final odd byte stays where it is", counting(5), {}, 5},
        {"an interleaved dump loses its header and is de-interleaved", copier_interleave(two_blocks), two_blocks,
         2 * 16384},
        {"32 blocks plus 512 is interleaved", copier_interleave(big_linear), big_linear, 524288},
        {"exactly 512 KB is linear", big_linear, big_linear, 524288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded got;
        load(write_plain("rom.bin", c.file), got);
        // Empty content marks the odd-length case. Its last byte has no partner to be swapped
        // with, so the a ^ 1 rule behind expect_image() does not hold for it and the buffer is
        // spelled out instead.
        if (c.content.empty()) {
            ASSERT_EQ(got.rc, 0);
            ASSERT_EQ(got.length, c.length);
            // Words 0-1 and 2-3 exchanged; the fifth byte at its own index.
            const uint8_t expect[] = {c.file[1], c.file[0], c.file[3], c.file[2], c.file[4], 0, 0, 0, 0, 0, 0, 0};
            EXPECT_EQ(Bytes(got.image, got.image + 12), Bytes(expect, expect + 12));
        } else {
            expect_image(got, c.content, c.length);
        }
        // None of these images holds more than 512 KB, far below the size at which a swap buffer
        // is needed.
        EXPECT_EQ(bank_map.swap_buffer, nullptr);
    }
}

TEST_F(CartridgeTest, OneByteFileIsLoadedUnconverted) {
    Loaded got;
    load(write_plain("one.bin", {0x5A}), got);
    ASSERT_EQ(got.rc, 0);
    EXPECT_EQ(got.length, 1u);
    EXPECT_EQ(got.image[0], 0x5A);
    // Reading past the single byte is allowed, as a length of 1 still gets a buffer of 4 + 4
    // bytes.
    EXPECT_EQ(got.image[1], 0);
}

TEST_F(CartridgeTest, ZippedImagesUseTheCartridgeMemberAndRoundItsLength) {
    struct Case {
        const char* what;
        std::vector<ZipMember> members;
        Bytes content;
        // The member's length rounded up to a multiple of 4: 13 becomes 16, 6 becomes 8, 10
        // becomes 12, and 20 stays 20.
        uint32_t length;
    };
    // Unlike the odd plain file, an odd member is padded before the swap, so its last byte takes
    // part in it: address 12 ends up at image[13], with a zero at image[12].
    Bytes odd = counting(13, 1);
    Bytes two_blocks = counting(2 * 16384, 2);
    const Case cases[] = {
        {"odd member length rounds up to 4 with zeros, swapped over that", {{"game.bin", odd}}, odd, 16},
        {"interleaved member is de-interleaved", {{"game.smd", copier_interleave(two_blocks)}}, two_blocks, 2 * 16384},
        {"the first member named as a cartridge, behind a readme",
         {{"readme.txt", counting(6, 9)}, {"game.bin", counting(64)}, {"other.gen", counting(32, 5)}}, counting(64), 64},
        {"any case of the extension", {{"README", counting(6, 9)}, {"dir/GAME.MD", counting(20, 3)}}, counting(20, 3), 20},
        {"no member named as a cartridge: the first",
         {{"readme.txt", counting(6, 9)}, {"game.bin.txt", counting(64)}}, counting(6, 9), 8},
        {"a stored member with true header values loads", {{"s.bin", counting(10), 10u, std::nullopt}},
         counting(10), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded got;
        load(write_zip("rom.zip", c.members), got);
        expect_image(got, c.content, c.length);
    }
}

TEST_F(CartridgeTest, BadInputFailsWithItsCodeAndKeepsNothing) {
    Bytes rom = counting(1000);
    // Serves only as the source of the truncated archive, which gets the first half of these
    // bytes.
    std::string good_zip = write_zip("good.zip", {{"game.bin", rom}});
    std::FILE* f = std::fopen(good_zip.c_str(), "rb");
    Bytes zip_bytes(fs::file_size(good_zip));
    ASSERT_EQ(std::fread(zip_bytes.data(), 1, zip_bytes.size(), f), zip_bytes.size());
    std::fclose(f);

    // Opening a FIFO for reading waits until there is a writer. A loader that opened the path
    // before checking its kind would hang here instead of failing.
    const std::string fifo = (dir / "fifo.bin").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        const char* what;
        std::string path;
        int rc;
        long raw = -1;  // the raw reader's length, -1 when it reads nothing
    };
    // The lone header inside an archive depends on the rounding: 509 bytes become 512, which is
    // all header and leaves no content.
    const Case cases[] = {
        {"missing file", (dir / "absent.bin").string(), 2},
        {"a folder", dir.string(), 2},
        {"a FIFO (must not block)", fifo, 2},
        {"a device", "/dev/zero", 2},
        {"empty file", write_plain("empty.bin", {}), 2, 0},
        {"only a copier header", write_plain("header.smd", Bytes(512, 0xAA)), 2, 512},
        {"a member rounded up to a lone header", write_zip("header.zip", {{"h.smd", Bytes(509, 0xAA)}}), 2, 512},
        {"PK but no archive", write_plain("pk.zip", {'P', 'K', 3, 4, 0, 0}), 2},
        {"truncated archive", write_plain("cut.zip", Bytes(zip_bytes.begin(), zip_bytes.begin() + zip_bytes.size() / 2)), 2},
        {"bad CRC", write_zip("crc.zip", {{"game.bin", rom, std::nullopt, 0x12345678u}}), 2},
        {"header claims more than the member holds", write_zip("long.zip", {{"game.bin", rom, 4000u, std::nullopt}}), 2},
        {"header claims a huge member", write_zip("huge.zip", {{"game.bin", rom, 0xFFFFFFF0u, std::nullopt}}), 2},
        {"header claims less than the member holds", write_zip("short.zip", {{"game.bin", rom, 10u, std::nullopt}}), 2},
        {"empty first member", write_zip("void.zip", {{"empty.bin", {}}, {"game.bin", rom}}), 2, 0},
        {"archive with no member", write_zip("none.zip", {}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The variable's own address is a non-null value that no load would hand out, so a write
        // of either null or a real image shows. The 77 below does the same for the length.
        uint8_t* image = reinterpret_cast<uint8_t*>(&image);  // must stay untouched
        uint32_t length = 77;
        EXPECT_EQ(cartridge_load(c.path.c_str(), &image, &length), c.rc);
        EXPECT_EQ(image, reinterpret_cast<uint8_t*>(&image));
        EXPECT_EQ(length, 77u);
        Bytes bytes = file_bytes(c.path);
        // Missing files, folders, the FIFO, the device and empty files give no bytes, so those
        // cases are checked through the path only.
        if (!bytes.empty()) {
            EXPECT_EQ(cartridge_load_memory(bytes.data(), bytes.size(), &image, &length), c.rc);
            EXPECT_EQ(image, reinterpret_cast<uint8_t*>(&image));
        }
        // The raw reader hands out what the loader then refuses as empty.
        uint8_t* raw = image_read_file(c.path.c_str(), &length);
        // A raw length of 0 still means a non-null buffer; only -1 stands for no result.
        EXPECT_EQ(raw != nullptr, c.raw >= 0);
        if (raw) {
            EXPECT_EQ(length, uint32_t(c.raw));
        }
        std::free(raw);
    }
    // A null path has a code of its own, 1, apart from the 2 for input that cannot be used.
    EXPECT_EQ(cartridge_load(nullptr, nullptr, nullptr), 1);
}

// The bank table describes 16 blocks of 512 KB; bigger images are refused.
TEST_F(CartridgeTest, LargeImagesGetTheBankSwitchBuffer) {
    struct Case {
        const char* what;
        uint32_t size;
        int rc;
        bool swap;
        // The size divided by 0x80000: 0x400000 gives 8, 0x500000 gives 10 and 0x800000 gives 16.
        uint32_t blocks;
    };
    const Case cases[] = {
        {"4 MB needs no mapper", 0x400000, 0, false, 8},
        {"5 MB gets the swap buffer and blocks 0-9", 0x500000, 0, true, 10},
        {"8 MB is the most the table can map", 0x800000, 0, true, 16},
        {"an interleaved 8 MB dump is also accepted", 0x800000 + 512, 0, true, 16},
        {"more than 8 MB is refused", 0x800004, 2, false, 0},
        {"a file far past 8 MB is refused unread", 0x1000000, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty table, so a buffer or block count left by the case before
        // cannot pass for its result.
        std::free(bank_map.swap_buffer);
        bank_map = {};
        std::string path = (dir / "big.bin").string();
        // The file is written with one byte and then stretched, and the added part reads as zeros,
        // so megabytes need not be built in memory.
        fs::resize_file(write_plain("big.bin", {1}), c.size);
        Loaded got;
        load(path, got);
        ASSERT_EQ(got.rc, c.rc);
        if (c.rc != 0) continue;
        EXPECT_EQ(bank_map.swap_buffer != nullptr, c.swap);
        EXPECT_EQ(bank_map.blocks, c.blocks);
        // After a load every block maps to itself; only later bank switching would change that.
        for (uint32_t i = 0; i < c.blocks; ++i) EXPECT_EQ(bank_map.block_of[i], i);
    }
}

// minizip seeks over a central-directory extra field without reading it; a length that runs past
// the end of the archive must fare alike from a file (where the seek succeeds) and from memory.
TEST_F(CartridgeTest, ArchiveWithALyingExtraLengthReadsAlikeFromFileAndMemory) {
    const Bytes rom = counting(1052);
    Bytes zip = file_bytes(write_zip("extra.zip", {{"game.bin", rom}}));
    const uint8_t central[4] = {'P', 'K', 1, 2};
    // Finds the central directory by its signature; the member's local header in front of it
    // carries PK 3 4 instead. The extra length is the little-endian pair at offsets 30 and 31, so
    // 0x00, 0x06 reads as 0x0600. This iterator hides the helper at() for the rest of the test.
    auto at = std::search(zip.begin(), zip.end(), central, central + 4);
    ASSERT_NE(at, zip.end());
    at[30] = 0x00, at[31] = 0x06;  // 1536 bytes of extra field, far past the end
    Loaded got;
    load(write_plain("extra-lie.zip", zip), got);
    EXPECT_EQ(got.rc, 0);
}

TEST_F(CartridgeTest, ImageIsZipLooksAtTheFirstTwoBytesOnly) {
    struct Case {
        const char* what;
        std::string path;
        int zip;
    };
    // A file that is missing or shorter than two bytes answers 0 like any other file that is no
    // archive, so the result cannot be used to tell whether the path exists.
    const Case cases[] = {
        {"PK and anything", write_plain("a", {'P', 'K', 0xFF}), 1},
        {"exactly PK", write_plain("b", {'P', 'K'}), 1},
        {"one byte", write_plain("c", {'P'}), 0},
        {"other bytes", write_plain("d", {'K', 'P'}), 0},
        {"missing file", (dir / "none").string(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(image_is_zip(c.path.c_str()), c.zip) << c.what;
}

TEST_F(CartridgeTest, WithoutAnImageOutArgumentNothingLeaks) {
    uint32_t length = 0;
    // With nowhere to hand the image to, the loader has to free it itself and still report the
    // length.
    EXPECT_EQ(cartridge_load(write_plain("x.bin", counting(6)).c_str(), nullptr, &length), 0);
    EXPECT_EQ(length, 6u);
}

// Random files and randomly damaged archives: any result code, but never a crash, an
// out-of-bounds access or a leak (the sanitizer build checks those).
TEST_F(CartridgeTest, RandomAndDamagedFilesNeverMisbehave) {
    // The fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 rng(1234);
    Bytes noise(3 * 1024 * 1024);
    for (uint8_t& b : noise) b = uint8_t(rng());
    {
        Loaded got;
        load(write_plain("noise.bin", noise), got);
        EXPECT_EQ(got.rc, 0);
        EXPECT_EQ(got.length, noise.size());
    }
    // The same bytes with an archive's first two must now be refused. Falling back to a plain dump
    // would return 0 here.
    noise[0] = 'P', noise[1] = 'K';
    {
        Loaded got;
        load(write_plain("noise.zip", noise), got);
        EXPECT_EQ(got.rc, 2);
    }

    std::string zip = write_zip("ok.zip", {{"game.bin", counting(5000)}});
    Bytes original(fs::file_size(zip));
    std::FILE* f = std::fopen(zip.c_str(), "rb");
    ASSERT_EQ(std::fread(original.data(), 1, original.size(), f), original.size());
    std::fclose(f);
    int loaded = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = original;
        // Every third round also cuts the file, to between 3 bytes and one less than its full
        // size.
        if (round % 3 == 0) damaged.resize(3 + rng() % (damaged.size() - 3));
        int flips = 1 + rng() % 4;
        // Flips start at index 2, so PK survives and the file still goes to the archive reader.
        // The cut leaves at least 3 bytes, which keeps the modulus above zero.
        for (int i = 0; i < flips; ++i) damaged[2 + rng() % (damaged.size() - 2)] ^= uint8_t(1 << (rng() % 8));
        Loaded got;
        load(write_plain("damaged.zip", damaged), got);
        ASSERT_TRUE(got.rc == 0 || got.rc == 2) << "round " << round;
        if (got.rc == 0) {
            ++loaded;
            // An image from an archive has a rounded length, whatever the damage did to the size
            // in the header.
            EXPECT_EQ(got.length % 4, 0u);
        }
    }
    EXPECT_LT(loaded, 300);  // the damage is actually noticed
}

}  // namespace
