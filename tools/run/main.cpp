// vexo-run: runs a cartridge headless, frame by frame, and writes what it saw and heard.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/png_write.h"
#include "tools/common/runner.h"
#include "tools/common/wav_write.h"

namespace {

// Turns the command line into one Options value, steps the shared runner through a counted loop of
// frames and writes out the results. Control runs straight down: parse, the input script, the
// runner's start, cartridge RAM, an optional save state, the frame loop, and last the files and
// printed lines. That order matters, since the core is asked for facts and memory only once
// runner_start has succeeded, and cartridge RAM is written back before runner_stop. Errors end in
// fail, which exits with status 1, so the helpers have no error results for main to check.
struct Options {
    const char* rom = nullptr;
    long frames = 600;
    const char* screenshot = nullptr;
    long every = 0;
    const char* every_dir = nullptr;
    const char* input = nullptr;
    const char* wav = nullptr;
    const char* save_state = nullptr;
    const char* load_state = nullptr;
    bool hash = false;
    bool bench = false;
    bool quiet = false;
    bool srm = true;
    RunnerConfig config;
};

// The buttons held from this frame on, with frames counted from 0. A later step replaces the whole
// mask rather than adding to it.
struct InputStep {
    long frame;
    uint32_t buttons;
};

// Being noreturn, it can end a branch in a function that must return a value, as in parse's value
// lambda.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "vexo-run: %s\n", message.c_str());
    std::exit(1);
}

const char usage[] =
    "usage: vexo-run [options] ROM\n"
    "  --frames N          frames to run (default 600)\n"
    "  --screenshot F.png  picture of the last frame\n"
    "  --every K DIR       a picture every K frames into DIR\n"
    "  --input FILE        joypad script: lines 'FRAME BUTTONS' (e.g. '120 right+a', '200 none')\n"
    "  --wav F.wav         all frames' sound as 16-bit PCM\n"
    "  --load-state FILE   load a save state before the first frame\n"
    "  --save-state FILE   save the machine after the last frame\n"
    "  --rate HZ           sample rate (default 44100)\n"
    "  --region R          auto (from the cartridge header, the default), usa, europe or japan\n"
    "  --filter F          sound filter: off (the default), first or later consoles' low-pass\n"
    "  --mono  --no-sound  --fast  --three-button  --no-z80  --no-shadow\n"
    "  --no-idle-skip      emulate every wait-loop iteration and draw every picture (same results, slower)\n"
    "  --no-srm            leave the cartridge-RAM file alone\n"
    "  --hash              print a hash of the final picture\n"
    "  --bench             no pictures; print the frames per second\n"
    "  --quiet             no cartridge facts\n"
    "The game's battery-backed memory is read from ROM's name with the extension .srm when that\n"
    "file exists, and written there at the end when the game changed it (as the handheld does).\n";

// strtol leaves end at the first character it cannot use, so "12x" stops at the x and is refused,
// as is "-5". Callers get 0 or more and check narrower ranges themselves.
long parse_number(const char* text, const char* option) {
    char* end = nullptr;
    long v = text ? std::strtol(text, &end, 10) : 0;
    if (!text || *end || v < 0) fail(std::string("bad value for ") + option);
    return v;
}

// Arguments are taken left to right, so the later value of a repeated option wins, while a second
// cartridge is refused. The strings kept in Options point into argv, which lasts as long as the
// program, so nothing here needs freeing.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the value it returns, so that the loop does not read the value as an
        // option of its own.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) fail("missing value for " + a);
            return argv[++i];
        };
        if (a == "--frames") o.frames = parse_number(value(), "--frames");
        else if (a == "--screenshot") o.screenshot = value();
        else if (a == "--every") {
            o.every = parse_number(value(), "--every");
            o.every_dir = value();
            // Zero already means "not asked for" in Options, and main tests for it before taking a
            // remainder by this count.
            if (o.every == 0) fail("--every needs a count above 0");
        } else if (a == "--input") o.input = value();
        else if (a == "--wav") o.wav = value();
        else if (a == "--save-state") o.save_state = value();
        else if (a == "--load-state") o.load_state = value();
        else if (a == "--rate") {
            long rate = parse_number(value(), "--rate");
            if (rate < 8000 || rate > 96000) fail("--rate must lie between 8000 and 96000");
            o.config.rate = int32_t(rate);
        } else if (a == "--region") {
            const std::string r = value();
            if (r == "auto") o.config.region = CORE_REGION_AUTO;
            else if (r == "usa") o.config.region = CORE_REGION_USA;
            else if (r == "europe") o.config.region = CORE_REGION_EUROPE;
            else if (r == "japan") o.config.region = CORE_REGION_JAPAN;
            else fail("bad value for --region: " + r + " (auto, usa, europe or japan)");
        } else if (a == "--filter") {
            const std::string f = value();
            if (f == "off") o.config.filter = CORE_SOUND_FILTER_OFF;
            else if (f == "first") o.config.filter = CORE_SOUND_FILTER_FIRST;
            else if (f == "later") o.config.filter = CORE_SOUND_FILTER_LATER;
            else fail("bad value for --filter: " + f + " (off, first or later)");
        } else if (a == "--mono") o.config.options &= ~OPT_STEREO;
        else if (a == "--no-sound") {
            // The chips are switched off in the core's option bits, and sound as a whole in a
            // separate field, which is the one the --wav check after the loop reads.
            o.config.options &= ~(OPT_YM2612 | OPT_SN76496);
            o.config.sound = false;
        } else if (a == "--fast") o.config.options |= OPT_FAST;
        else if (a == "--three-button") o.config.options &= ~OPT_SIX_BUTTON;
        else if (a == "--no-z80") o.config.options &= ~OPT_Z80;
        else if (a == "--no-shadow") o.config.options &= ~OPT_SHADOW;
        else if (a == "--no-idle-skip") o.config.idle_skip = false;
        else if (a == "--hash") o.hash = true;
        else if (a == "--bench") o.bench = true;
        else if (a == "--quiet") o.quiet = true;
        else if (a == "--no-srm") o.srm = false;
        else if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else if (!a.empty() && a[0] == '-') fail("unknown option " + a + " (see --help)");
        else if (o.rom) fail("more than one cartridge given");
        else o.rom = argv[i];
    }
    if (!o.rom) fail("no cartridge given (see --help)");
    // Tested after the loop, so the two options clash in whichever order they were given.
    if (o.wav && !o.config.sound) fail("--wav and --no-sound exclude each other");
    return o;
}

// A name's place in the list is its bit number, so the order must not change: "right" is at 3 and
// gives 0x08, "a" is at 6 and gives 0x40. No button has the value 0, which leaves it free to mean
// an unknown name.
uint32_t button_bit(const std::string& name) {
    static const char* const names[] = {"up", "down", "left", "right", "b", "c",
                                        "a", "start", "z", "y", "x", "mode"};
    for (unsigned i = 0; i < 12; ++i)
        if (name == names[i]) return 1u << i;
    return 0;
}

// Steps keep the order of the file and are not sorted. main takes them from the front as they fall
// due, so a line for frame 100 placed after one for frame 200 waits until frame 200.
std::vector<InputStep> read_input(const char* path) {
    std::ifstream in(path);
    if (!in) fail(std::string("cannot read input script '") + path + "'");
    std::vector<InputStep> steps;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Without a '#', find returns npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string frame, buttons;
        // Blank and comment-only lines give no step but are still counted, so the line numbers in
        // error messages match the file.
        if (!(fields >> frame)) continue;
        // The buttons are one word without spaces. If it is missing, the string stays empty and
        // the mask 0, the same as "none".
        fields >> buttons;
        char* end = nullptr;
        long f = std::strtol(frame.c_str(), &end, 10);
        if (*end || f < 0) fail(std::string(path) + ":" + std::to_string(number) + ": bad frame number");
        uint32_t mask = 0;
        std::string name;
        // The added '+' closes the last name, so no extra step is needed after the loop. "right+a"
        // is read as "right+a+" and gives 0x08 | 0x40 = 0x48.
        for (char c : buttons + "+") {
            if (c == '+' || c == ',') {
                if (!name.empty() && name != "none" && name != "-") {
                    uint32_t bit = button_bit(name);
                    if (!bit) fail(std::string(path) + ":" + std::to_string(number) + ": unknown button '" + name + "'");
                    mask |= bit;
                }
                name.clear();
            } else {
                // tolower accepts only EOF and values of unsigned char, and a plain char may be
                // negative.
                name += char(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        steps.push_back({f, mask});
    }
    return steps;
}

// FNV-1a over the 16-bit pixels as the runner hands them out, before the colour conversion in
// write_picture. Shifts and masks feed the low byte first, so 0x1234 goes in as 0x34 and then 0x12
// on a host of either byte order.
uint64_t picture_hash() {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int y = 0; y < runner_lines(); ++y) {
        const uint16_t* line = runner_picture_line(y);
        for (int x = 0; x < runner_width(); ++x) {
            h = (h ^ (line[x] & 0xFF)) * 0x100000001b3ull;
            h = (h ^ (line[x] >> 8)) * 0x100000001b3ull;
        }
    }
    return h;
}

// Pictures are for modern screens: the console's own output levels.
void write_picture(const std::string& path) {
    // Static keeps this large array off the stack. Rows are packed at the current width, not at
    // 320, which is why the PNG writer is given width as its stride: at width 256, row 1 begins at
    // element 256.
    static uint32_t picture[runner_max_lines * 320];
    const int width = runner_width(), lines = runner_lines();
    for (int y = 0; y < lines; ++y) core_line_to_rgb888(runner_picture_line(y), picture + y * width, width);
    if (png_write_xrgb8888(path.c_str(), picture, width, lines, width))
        fail("cannot write picture '" + path + "'");
}

// A state is read and checked whole before it touches the machine, so that a wrong file is one
// clear message rather than a machine loaded in part.
void load_state(const char* path) {
    const std::string what = std::string("cannot load save state '") + path + "': ";
    // With an error_code these calls report trouble by their result instead of throwing, so it
    // ends in one of the messages below.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) fail(what + "no such file");
    if (!std::filesystem::is_regular_file(path, ec)) fail(what + "not a regular file");
    std::ifstream in(path, std::ios::binary);
    // The extra byte shows up a file that is too long: it arrives as the maximum plus one, not cut
    // down to a length that could pass the check.
    std::vector<uint8_t> data(core_state_max_size + 1);
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    // A file shorter than the buffer sets the eof and fail bits, which is the ordinary case here.
    // Only bad marks a real read error.
    if (in.bad()) fail(what + "read failed");
    data.resize(size_t(in.gcount()));
    const char* why = nullptr;
    if (core_state_check(data.data(), data.size(), &why)) fail(what + why);
    if (core_state_load_memory(data.data(), data.size())) fail(what + "load failed");
}

// The cartridge RAM beside the image, as the handheld keeps it: read when there, written back
// only when the game changed it, with what a longer file held beyond the RAM kept after it.
struct CartRamFile {
    // Set even when no such file exists yet, because write_cart_ram creates it under this name.
    std::filesystem::path path;
    std::vector<char> tail;
};

CartRamFile read_cart_ram(const char* rom) {
    CartRamFile file{std::filesystem::path(rom).replace_extension(".srm"), {}};
    const CoreCartRam ram = core_cart_ram();
    std::error_code ec;
    if (!ram.data || !std::filesystem::is_regular_file(file.path, ec)) return file;
    std::ifstream in(file.path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // A shorter file fills the start of the RAM and leaves the rest as it was; a longer one must
    // not run past the end. With 8 KiB of RAM and a 10 KiB file, 8 KiB are copied and 2 KiB become
    // the tail.
    std::memcpy(ram.data, bytes.data(), std::min<size_t>(bytes.size(), ram.size));
    if (bytes.size() > ram.size) file.tail.assign(bytes.begin() + ram.size, bytes.end());
    core_cart_ram_changed();  // the file's bytes are no change of the game's
    return file;
}

void write_cart_ram(const CartRamFile& file) {
    const CoreCartRam ram = core_cart_ram();
    if (!ram.data || !core_cart_ram_changed()) return;
    // The new file lies in the same folder, so the rename stays within one file system and can
    // replace the old file in one step. The process number keeps two runs from writing to the same
    // new file.
    const std::filesystem::path fresh = file.path.string() + ".new-" + std::to_string(::getpid());
    std::ofstream out(fresh, std::ios::binary);
    out.write(reinterpret_cast<const char*>(ram.data), std::streamsize(ram.size));
    out.write(file.tail.data(), std::streamsize(file.tail.size()));
    // Closing flushes what is still buffered, so the stream is asked about failure only after it;
    // a disk that fills up on the last bytes is noticed too.
    out.close();
    std::error_code ec;
    // After a failed write the || stops before the rename, so a partial file does not replace the
    // good one. The comma makes ec the result of the rename.
    if (out.fail() || (std::filesystem::rename(fresh, file.path, ec), ec)) {
        std::filesystem::remove(fresh, ec);
        fail("cannot save the game's memory to '" + file.path.string() + "' (the file there is unchanged)");
    }
}

void print_facts(const char* rom) {
    CoreInfo info = core_info();
    std::printf("%s: %u bytes, %s (version 0x%02X), cartridge RAM 0x%06X-0x%06X, reset vector 0x%06X\n", rom,
                info.rom_size, info.pal ? "PAL 50 Hz" : "NTSC 60 Hz", info.hw_version, info.cart_ram_start,
                info.cart_ram_end, info.reset_vector);
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit must fail and be reported, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    Options o = parse(argc, argv);
    std::vector<InputStep> steps;
    // Read before the runner starts, so a mistake in the script is reported before any frame runs.
    if (o.input) steps = read_input(o.input);

    std::string error;
    if (runner_start(o.rom, o.config, &error)) fail(error);
    if (!o.quiet) print_facts(o.rom);
    // Homebrew often leaves the header's "SEGA" out: such a file runs, with a word of warning.
    if (!core_header_names_sega())
        std::fprintf(stderr, "vexo-run: warning: %s has no \"SEGA\" at 0x100: it may not be a Mega Drive cartridge\n", o.rom);
    CartRamFile cart_ram = o.srm ? read_cart_ram(o.rom) : CartRamFile{};
    // Comes after the cartridge RAM, so the state has the last word on anything both of them set.
    if (o.load_state) load_state(o.load_state);

    WavWriter wav;
    // Taken from the option bits that --mono clears, so the WAV file's channel count follows what
    // the core was told.
    const bool stereo = o.config.options & OPT_STEREO;
    if (o.wav && wav.open(o.wav, o.config.rate, stereo ? 2 : 1)) fail(std::string("cannot write '") + o.wav + "'");

    size_t next_step = 0;
    uint32_t buttons = 0;
    auto begin = std::chrono::steady_clock::now();
    // The buttons stay as they are until a step falls due. With "120 right+a" and "200 none",
    // frames 120 to 199 run with 0x48 and frame 200 with 0.
    for (long f = 0; f < o.frames; ++f) {
        while (next_step < steps.size() && steps[next_step].frame <= f) buttons = steps[next_step++].buttons;
        bool last = f + 1 == o.frames;
        // Pictures count from 1 while f counts from 0: --every 100 picks f = 99, 199 and so on,
        // after 100 and 200 whole frames. The last frame is kept as well, for the screenshot and
        // the hash.
        bool picture = last || (o.every && (f + 1) % o.every == 0);
        // A benchmark draws every frame but keeps no pictures.
        runner_frame(buttons, picture || o.bench, picture);
        if (o.wav) wav.append(runner_samples(), runner_sample_frames());
        if (!o.bench && o.every && (f + 1) % o.every == 0) {
            char name[64];
            // Zero padding makes the names sort in frame order up to 999999; frame 120 becomes
            // /frame000120.png.
            std::snprintf(name, sizeof name, "/frame%06ld.png", f + 1);
            write_picture(std::string(o.every_dir) + name);
        }
    }
    // Taken before the closing work below, so finishing the files does not count towards the
    // speed.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    if (o.wav && wav.close()) fail(std::string("cannot write '") + o.wav + "'");
    if (o.bench) std::printf("fps: %.1f\n", seconds > 0 ? double(o.frames) / seconds : 0.0);
    // With --frames 0 no picture has been drawn, so none is written.
    if (o.screenshot && o.frames > 0) write_picture(o.screenshot);
    // The old file stays as it was when the new one cannot be written whole.
    if (o.save_state && core_state_save_path(o.save_state))
        fail(std::string("cannot write save state '") + o.save_state + "' (the file there is unchanged)");
    if (o.hash) std::printf("hash: %016llx\n", static_cast<unsigned long long>(picture_hash()));
    if (o.srm) write_cart_ram(cart_ram);
    runner_stop();
    return 0;
}
