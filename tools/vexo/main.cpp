// vexo: the handheld on the desktop. Starts the emulated device (an SDL2 window, or headless),
// places the cartridge given on the command line on its storage card and runs the application
// on it, as if the cartridge had been chosen from the menu.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/shell.h"
#include "platform/device.h"
#include "platform/filedialog.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/library.h"
#include "platform/text.h"
#include "platform/waveout.h"
#include "tools/common/png_write.h"

namespace {

struct Options {
    DeviceKind kind = DeviceKind::PocketPc240;
    int scale = 2;
    std::string root;
    bool headless = false;
    uint64_t frames = 0;
    std::string screenshot, wav, cartridge;
    bool stats = false;
};

const char* const usage =
    "usage: vexo [options] [CARTRIDGE]\n"
    "  --device ppc240|ppc480|sp176  the handheld: Pocket PC 240 x 320 (default), Pocket PC\n"
    "                                480 x 640, Smartphone 176 x 220\n"
    "  --scale N                     window zoom (default 2)\n"
    "  --root DIR                    host folder of the device's file system\n"
    "                                (default ~/.local/share/vexo/device)\n"
    "  --headless                    no window: run in memory (needs --frames)\n"
    "  --frames N                    exit after N emulated frames, through the ordinary exit\n"
    "  --screenshot F.png            at that moment, the whole device screen as a PNG\n"
    "  --wav F.wav                   with --headless, the sound played, as a WAV file\n"
    "  --stats                       at exit: frames emulated and sound underruns\n"
    "  --help                        this text\n"
    "CARTRIDGE (.bin, .gen, .smd, .zip) starts at once, from the device's \\Storage Card.\n";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "vexo: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

uint64_t number(const std::string& text, const char* option, uint64_t low) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end || text[0] == '-' || v < low) fail(std::string("bad value for ") + option);
    return v;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else if (a == "--device") {
            std::string d = value();
            if (d == "ppc240") o.kind = DeviceKind::PocketPc240;
            else if (d == "ppc480") o.kind = DeviceKind::PocketPc480;
            else if (d == "sp176") o.kind = DeviceKind::Smartphone176;
            else fail("unknown device " + d);
        } else if (a == "--scale") {
            o.scale = int(number(value(), "--scale", 1));
            if (o.scale > 8) fail("bad value for --scale");
        } else if (a == "--root") {
            o.root = value();
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            o.frames = number(value(), "--frames", 1);
        } else if (a == "--screenshot") {
            o.screenshot = value();
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--wav") {
            o.wav = value();
        } else if (!a.empty() && a[0] == '-') {
            fail("unknown option " + a);
        } else if (o.cartridge.empty()) {
            o.cartridge = a;
        } else {
            fail("one cartridge at a time");
        }
    }
    if (o.headless && !o.frames) fail("--headless needs --frames");
    if ((!o.screenshot.empty() || !o.wav.empty()) && !o.frames) fail("--screenshot and --wav need --frames");
    if (!o.wav.empty() && !o.headless) fail("--wav needs --headless");
    return o;
}

Options options;
int exit_status = 0;

// At the frame limit: the screen as the player sees it, and the sound so far.
void write_outputs() {
    if (!options.screenshot.empty()) {
        const DeviceModel& m = device();
        std::vector<uint16_t> picture(size_t(m.width) * m.height);
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) picture[size_t(y) * m.width + x] = *device_pixel(x, y);
        if (png_write_rgb565(options.screenshot.c_str(), picture.data(), m.width, m.height, m.width) != 0) {
            std::fprintf(stderr, "vexo: cannot write %s\n", options.screenshot.c_str());
            exit_status = 1;
        }
    }
    if (!options.wav.empty() && !headless_audio_write_wav(options.wav)) {
        std::fprintf(stderr, "vexo: cannot write %s\n", options.wav.c_str());
        exit_status = 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    options = parse(argc, argv);
    std::string cartridge_folder, cartridge_name;
    if (!options.cartridge.empty()) {
        std::error_code ec;
        std::filesystem::path p = std::filesystem::absolute(options.cartridge, ec);
        if (ec || !std::filesystem::is_regular_file(p, ec)) fail("no cartridge at " + options.cartridge);
        cartridge_folder = p.parent_path().string();
        cartridge_name = p.filename().string();
    }

    DeviceModel model = device_model_for(options.kind);
    model.root = options.root.empty() ? default_device_root() : options.root;
    if (model.root.empty()) fail("no device root: give --root");
    device_start(model, options.headless ? Backend::Headless : Backend::Sdl2);
    if (options.headless && !options.wav.empty()) headless_audio_record(true);
    if (!options.headless) {
        HostViewOptions view;
        view.scale = options.scale;
        host_view_configure(view);
    }

    ShellRunOptions run;
    if (!cartridge_name.empty()) {
        // The cartridge's own folder is the storage card, so its cartridge RAM lands beside it.
        if (!device_mount(L"\\Storage Card", cartridge_folder)) fail("cannot place the cartridge on the device");
        filedialog_set_first_answer(L"\\Storage Card\\" + wide_from_utf8(cartridge_name));
        run.open_at_start = true;
    }
    run.frames = options.frames;
    run.at_limit = write_outputs;
    shell_configure(run);
    app_main(GetModuleHandleW(nullptr));
    if (options.stats)
        std::fprintf(stderr, "vexo: %llu frames, %u sound underruns\n",
                     static_cast<unsigned long long>(shell_frames_run()), wave_underruns());
    if (!options.headless) host_view_close();
    return exit_status;
}
