// Writes the fuzz targets' seed corpora from the assembled test cartridges:
//   cartridge/  each image plain, in the copier's interleaved layout, zipped, and grown past 4 MB
//   savestate/  states of each cartridge a few frames in, from both frame loops, plain and sealed
//   machine/    each cartridge's code as a program, with a few port writes behind it
// usage: fuzz_seeds TESTROMS_DIR OUT_DIR
#include <minizip/zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/copier_layout.h"
#include "tests/fuzz/fuzz_common.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

void write(const fs::path& path, uint8_t first, const Bytes& body) {
    std::ofstream out(path, std::ios::binary);
    out.put(char(first));
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
}

Bytes zipped(const Bytes& member, const fs::path& scratch) {
    zipFile z = zipOpen(scratch.c_str(), APPEND_STATUS_CREATE);
    if (!z) return {};
    zip_fileinfo info{};
    zipOpenNewFileInZip(z, "game.bin", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
    zipWriteInFileInZip(z, member.data(), unsigned(member.size()));
    zipCloseFileInZip(z);
    zipClose(z, nullptr);
    Bytes out = fuzz_read_file(scratch.c_str());
    fs::remove(scratch);
    return out;
}

// Small seeds keep the fuzzer fast: the first 64 KB of each image is plenty of its code.
Bytes head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds TESTROMS_DIR OUT_DIR\n");
        return 1;
    }
    const fs::path roms = argv[1], out = argv[2];
    for (const char* sub : {"cartridge", "savestate", "machine"}) fs::create_directories(out / sub);
    int count = 0;
    for (const auto& e : fs::directory_iterator(roms)) {
        const std::string name = e.path().stem().string();
        if (e.path().extension() != ".bin" || name.find(".z80") != std::string::npos) continue;
        const Bytes rom = fuzz_read_file(e.path().c_str());
        const Bytes small = head(rom, 0x10000);
        write(out / "cartridge" / (name + ".plain"), 0, small);
        write(out / "cartridge" / (name + ".smd"), 0, copier_interleave(small));
        write(out / "cartridge" / (name + ".zip"), 0, zipped(small, out / (name + ".scratch.zip")));
        write(out / "cartridge" / (name + ".mapped"), 0x81 | (2 << 2), head(rom, 0x4000));

        for (uint8_t loop : {0, 1}) {
            CoreConfig config;
            if (loop) config.options |= OPT_FAST;
            core_init(config);
            uint8_t* image = nullptr;
            uint32_t size = 0;
            if (core_load_memory(rom.data(), rom.size(), &image, &size) != 0) continue;
            core_insert(image, size);
            fuzz_run_frames(20, image, size, fuzz_image_sum(image, size));
            Bytes state(core_state_size());
            if (core_state_save_memory(state.data(), state.size()) == 0) {
                write(out / "savestate" / (name + (loop ? ".fast" : ".accurate")), loop, state);
                // As a file holds it, with the checksum of its blocks.
                core_state_seal(state.data(), state.size());
                write(out / "savestate" / (name + (loop ? ".fast.sealed" : ".accurate.sealed")), loop, state);
            }
            core_eject();
            std::free(image);
        }

        // The code from 0x200 on, and records that turn the display on and key a note.
        Bytes program(rom.begin() + std::min<size_t>(0x200, rom.size()), rom.begin() + std::min<size_t>(0x200 + 2040, rom.size()));
        program.resize(program.size() & ~size_t(1));
        Bytes body = {uint8_t(program.size() / 16)};
        body.insert(body.end(), program.begin(), program.begin() + std::min<size_t>(program.size(), size_t(body[0]) * 16));
        const uint8_t records[] = {0, 0, 0x81, 0x74, 3, 0, 0x00, 0x28, 3, 1, 0x00, 0xF0, 4, 0, 0x00, 0x90, 1, 0, 0x0E, 0xEE};
        body.insert(body.end(), records, records + sizeof records);
        write(out / "machine" / name, uint8_t(count & 7), body);
        ++count;
    }
    std::printf("fuzz seeds: %d cartridges into %s\n", count, out.c_str());
    return count > 0 ? 0 : 1;
}
