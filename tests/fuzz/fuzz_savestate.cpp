// The save-state loader on a running machine (the demo cartridge), in the loop the first input
// byte picks. A state of another cartridge (the seeds hold every test cartridge's) is refused. A blob the face's check accepts must load and run; anything else goes through
// the raw stream loader, which loads whatever it is given, and the machine must still run and
// keep its own ranges. Every input starts from the same running machine.
#include "tests/fuzz/fuzz_common.h"

namespace {

struct Demo {
    uint8_t* image = nullptr;
    uint32_t size = 0;
    uint64_t sum = 0;
    std::vector<uint8_t> running;  // the machine a few frames in, restored before every input
};

Demo& demo() {
    static Demo d = [] {
        Demo d;
        core_init(CoreConfig{});
        const std::vector<uint8_t> file = fuzz_read_file(VEXO_TESTROMS_DIR "/demo.bin");
        FUZZ_CHECK(core_load_memory(file.data(), file.size(), &d.image, &d.size) == 0);
        core_insert(d.image, d.size);
        d.sum = fuzz_image_sum(d.image, d.size);
        fuzz_run_frames(30, d.image, d.size, d.sum);
        d.running.resize(core_state_size());
        FUZZ_CHECK(core_state_save_memory(d.running.data(), d.running.size()) == 0);
        return d;
    }();
    return d;
}

struct Reader {
    const uint8_t* data;
    size_t size, pos;
};
size_t read_bytes(void* buffer, size_t size, size_t count, void* stream) {
    auto* r = static_cast<Reader*>(stream);
    size_t n = std::min(count, (r->size - r->pos) / size);
    std::memcpy(buffer, r->data + r->pos, n * size);
    r->pos += n * size;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Demo& d = demo();
    const uint32_t options = CoreConfig{}.options | ((data[0] & 1) ? uint32_t(OPT_FAST) : 0u);
    core_configure(options, 44100);
    FUZZ_CHECK(core_state_load_memory(d.running.data(), d.running.size()) == 0);

    const uint8_t* blob = data + 1;
    const size_t length = size - 1;
    const char* why = nullptr;
    if (core_state_check(blob, length, &why) == 0) {
        // A state that names a cartridge is accepted only for the one inserted.
        if (std::memcmp(blob + 16, "Vxo", 3) == 0 && (blob[19] == 1 || blob[19] == 2))
            FUZZ_CHECK(std::memcmp(blob + 20, d.running.data() + 20, 8) == 0);
        FUZZ_CHECK(core_state_load_memory(blob, length) == 0);
    } else {
        FUZZ_CHECK(why && *why);
        FUZZ_CHECK(core_state_load_memory(blob, length) == 1);
        Reader r{blob, length, 0};
        core_state_load(&r, read_bytes);
    }
    fuzz_run_frames(3, d.image, d.size, d.sum);
    // Whatever was loaded, the machine saves a state that its own check accepts.
    std::vector<uint8_t> again(core_state_size());
    FUZZ_CHECK(core_state_save_memory(again.data(), again.size()) == 0);
    FUZZ_CHECK(core_state_check(again.data(), again.size(), nullptr) == 0);
    return 0;
}
