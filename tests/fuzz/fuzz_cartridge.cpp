// The cartridge loader on any bytes: plain, interleaved or zipped images, and (first input byte,
// bits 0 and 7 both set) images grown past 4 MB so that the bank mapper takes part. What must hold: the file and
// memory loaders agree, an accepted image is non-empty, within the mapper's 8 MB and no longer
// than what was read, and the machine runs it for a few frames without touching it.
#include <unistd.h>

#include <string>

#include "core/bus.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// Repeats the bytes to 4 MB plus 1-8 banks of 512 KB, with a copier header's 512 bytes when
// bit 1 asks for the interleaved layout.
[[gnu::noinline]] std::vector<uint8_t> grown(const std::vector<uint8_t>& file, uint8_t how) {
    const size_t length = 0x400000 + 0x80000 * (1 + ((how >> 2) & 7)) + ((how & 2) ? 512 : 0);
    std::vector<uint8_t> out(file);
    out.resize(length);
    for (size_t have = file.size(); have < length; have *= 2)
        std::memcpy(out.data() + have, out.data(), std::min(have, length - have));
    return out;
}

const std::string& scratch_file() {
    static const std::string path = "/tmp/vexo-fuzz-cartridge-" + std::to_string(getpid()) + ".bin";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t how = data[0];
    std::vector<uint8_t> file(data + 1, data + size);
    const bool zip = file.size() >= 2 && file[0] == 'P' && file[1] == 'K';
    if ((how & 0x81) == 0x81 && !file.empty() && !zip) file = grown(file, how);

    core_init(CoreConfig{});
    uint8_t* image = nullptr;
    uint32_t length = 0;
    const int rc = core_load_memory(file.data(), file.size(), &image, &length);
    FUZZ_CHECK(rc == 0 || rc == 2);
    FUZZ_CHECK((rc == 0) == (image != nullptr));

    // The file loader must say the same of the same bytes (small inputs: a file per run).
    if (file.size() <= 0x10000) {
        std::FILE* f = std::fopen(scratch_file().c_str(), "wb");
        FUZZ_CHECK(f && std::fwrite(file.data(), 1, file.size(), f) == file.size() && std::fclose(f) == 0);
        uint8_t* again = nullptr;
        uint32_t again_length = 0;
        FUZZ_CHECK(core_load_file(scratch_file().c_str(), &again, &again_length) == rc);
        if (rc == 0) {
            FUZZ_CHECK(again_length == length);
            FUZZ_CHECK(std::memcmp(again, image, length) == 0);
        }
        std::free(again);
    }
    if (rc != 0) return 0;

    FUZZ_CHECK(length > 0 && length <= 0x800000);
    // Zip members are rounded up to 4 bytes; a plain or interleaved file gives at most its size.
    if (!zip) FUZZ_CHECK(length <= file.size());
    core_insert(image, length);
    const uint64_t sum = length <= 0x400000 ? fuzz_image_sum(image, length) : 0;
    if (length > 0x400000)
        for (int bank = 1; bank < 8; ++bank) bus_write8(0xA130F1 + 2 * bank, uint8_t(how * bank));
    fuzz_run_frames(2, image, length, sum);
    FUZZ_CHECK(core_info().rom_size == length);
    core_eject();
    std::free(image);
    return 0;
}
