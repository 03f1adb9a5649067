// The host program: chooses the device, shows its screen in a desktop window (or runs it
// headless), places a cartridge given on the command line in the device's file system as the
// file chooser's first answer, and runs the application.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/filedialog.h"
#include "platform/files.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_window.h"
#include "platform/host.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/sdl2/sdl2_backend.h"
#include "platform/text.h"
#include "platform/waveout.h"
#include "tools/common/png_write.h"

namespace {

// Reads the options, builds a device model from them and hands control to app_main, which runs the
// application until it ends. The order of the setup matters: the device's folder is checked before
// device_start, the registry is seeded after it, and the cartridge, run and view settings are all
// in place before the application begins. The screenshot and WAV file are written from a callback
// during the run, so their paths and their outcome sit in shared variables that main reads for its
// exit status.
const char* const kUsage =
    "usage: vexo [options] [CARTRIDGE]\n"
    "Runs the Vexo handheld application on an emulated Windows CE device.\n"
    "\n"
    "  --device ppc240|ppc480|sp176  the device: Pocket PC 240x320 (default), Pocket PC 480x640,\n"
    "                                Smartphone 176x220\n"
    "  --scale N                     window zoom, 1 to 8 (default 2; 1 for ppc480); the window\n"
    "                                can then be resized, the screen fitted in whole steps\n"
    "                                (SmoothWindowScale in the settings: any size)\n"
    "  --fullscreen                  fill the desktop (Alt+Return switches back and forth)\n"
    "  --region auto|usa|europe|japan  the console to run on for this run (the Region setting,\n"
    "                                Options > Sound...); auto follows the cartridge header\n"
    "  --root DIR                    folder holding the device's file system (default\n"
    "                                $XDG_DATA_HOME/vexo/device or ~/.local/share/vexo/device)\n"
    "  --headless                    no window: start the application, let it paint, close it\n"
    "                                (with --frames: run it that long)\n"
    "  --frames N                    end the run after N emulated frames (or N/60 s while no\n"
    "                                game runs), through the application's ordinary exit\n"
    "  --screenshot F.png            at that moment, the whole device screen as a PNG\n"
    "  --wav F.wav                   headless: the sound the device played, as a WAV file\n"
    "  --stats                       at exit: frames per second, frame-time percentiles and\n"
    "                                sound underruns\n"
    "  --dump FILE                   F10 writes the device screen to FILE (binary PPM); headless,\n"
    "                                the screen is written there at the end\n"
    "  --help                        this text\n"
    "\n"
    "CARTRIDGE is shown to the device as \"\\Storage Card\\NAME\" (its host folder mounted there)\n"
    "and is the file chooser's first answer, so it starts as if chosen from the menu. A new\n"
    "settings file starts with 44,100 Hz stereo sound.\n"
    "\n"
    "Exit status: 0, or 1 when the cartridge given cannot be loaded (the reason is printed) or\n"
    "the game's memory (its .srm file) cannot be saved; 2 for a bad command line or --root.\n"
    "\n"
    "Window keys: F11 turns the view a quarter counter-clockwise, F12 a quarter clockwise (a\n"
    "landscape layout turns it by itself while the game runs); F10 writes the screen (with\n"
    "--dump); Alt+Return fills the desktop and back. The mouse is the pen, its wheel scrolls\n"
    "the file chooser. In a text field the keyboard types, Z, X, C, V and Space included.\n"
    "While a game runs: Tab held fast-forwards (FastForwardToggle: Tab switches it), Backspace\n"
    "held rewinds (RewindSeconds, default 20), F5 saves and F8 loads quick state slot 1-9 (F6 and\n"
    "F7 choose it; files GAME.N.mds beside the cartridge), F9 undoes the last load.\n"
    "Without CARTRIDGE the recent games (the last ten started) are offered.\n";

// Returns the status for a bad command line instead of exiting, so main can write "return
// fail(...)" and write_outputs can store the result and let the application finish.
int fail(const std::string& message) {
    std::fprintf(stderr, "vexo: %s\n", message.c_str());
    return 2;
}

// Kept outside main because write_outputs is handed to the host as a callback without arguments
// and has no other way to reach them.
std::string screenshot_path, wav_path;
// Stays 0 unless write_outputs cannot write a file. main returns it only when nothing else has
// gone wrong.
int output_status = 0;

// At the end of a run of --frames: the screen as the player sees it, and the sound so far.
void write_outputs() {
    if (!screenshot_path.empty()) {
        const DeviceModel& m = device();
        // Collected pixel by pixel through device_pixel into tightly packed rows, so the stride
        // passed to the PNG writer is simply the width.
        std::vector<uint16_t> picture(size_t(m.width) * size_t(m.height));
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) picture[size_t(y) * size_t(m.width) + size_t(x)] = *device_pixel(x, y);
        if (png_write_rgb565(screenshot_path.c_str(), picture.data(), m.width, m.height, m.width) != 0)
            output_status = fail("cannot write " + screenshot_path);
    }
    // This call returns true for success, whereas the PNG writer above returns 0. The sound is
    // still written when the screenshot failed.
    if (!wav_path.empty() && !headless_audio_write_wav(wav_path)) output_status = fail("cannot write " + wav_path);
}

// The device folder must be a folder we can make; one we cannot write to still runs, but
// the user is told that nothing will be kept.
bool device_root_usable(const std::string& root) {
    // The error_code overloads keep file-system errors from being thrown, and ec.message()
    // supplies the reason when the folder cannot be made.
    std::error_code ec;
    const std::filesystem::path path(root);
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec)) {
        fail("the device folder " + root + " is a file, not a folder");
        return false;
    }
    // Parent folders are made as well, so a first run needs nothing prepared. An existing folder
    // skips the creation, which would return false for it.
    if (!std::filesystem::exists(path, ec) && !std::filesystem::create_directories(path, ec)) {
        fail("cannot create the device folder " + root + ": " + ec.message());
        return false;
    }
    // Only a warning: the function still returns true, and the run goes on.
    if (::access(root.c_str(), W_OK) != 0)
        std::fprintf(stderr, "vexo: the device folder %s is read-only: nothing can be saved there "
                             "(cartridge RAM, states, screenshots)\n", root.c_str());
    return true;
}

// The device's own default is 8,000 Hz mono, right for a handheld's speaker; a desktop
// installation starts with what a PC plays well, as a device's installer would set it.
void seed_new_settings() {
    HKEY key = nullptr;
    // An existing key means the settings are not new, so both values are left alone, even if one
    // of them is missing. Only a device without the key is seeded.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Apps\\Vexo", 0, 0, &key) == LONG(ERROR_SUCCESS)) {
        RegCloseKey(key);
        return;
    }
    // If the key cannot be made, the function gives up quietly and the application starts with its
    // own defaults.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Apps\\Vexo", 0, nullptr, 0, 0, nullptr, &key, nullptr) !=
        LONG(ERROR_SUCCESS))
        return;
    // REG_DWORD data is four bytes, so these must be DWORD variables: their address and size are
    // passed as raw bytes.
    const DWORD rate = 44100, stereo = 1;
    RegSetValueExW(key, L"SoundSampleRate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&rate), sizeof rate);
    RegSetValueExW(key, L"SoundStereo", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stereo), sizeof stereo);
    RegCloseKey(key);
}

}  // namespace

int main(int argc, char** argv) {
    DeviceKind kind = DeviceKind::PocketPc240;
    // 0 stands for "not given", a value --scale itself refuses; the default is chosen later, once
    // the device is known.
    int scale = 0;
    std::string root, dump, cartridge;
    bool headless = false, stats = false, fullscreen = false;
    std::vector<std::pair<std::string, std::string>> app_options;
    // 0 means no limit. It also decides whether a headless run closes after its first painting.
    uint64_t frames = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Gives null when the command line ends, since a lambda cannot return from main. Each
        // option therefore tests for null before using the text.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--device") {
            const char* v = value();
            if (!v) return fail("--device needs ppc240, ppc480 or sp176");
            if (!std::strcmp(v, "ppc240")) kind = DeviceKind::PocketPc240;
            else if (!std::strcmp(v, "ppc480")) kind = DeviceKind::PocketPc480;
            else if (!std::strcmp(v, "sp176")) kind = DeviceKind::Smartphone176;
            else return fail(std::string("unknown device ") + v + " (ppc240, ppc480 or sp176)");
        } else if (a == "--scale") {
            const char* v = value();
            char* end = nullptr;
            long n = v ? std::strtol(v, &end, 10) : 0;
            // The order of the tests matters: with no value, end is still null and must not be
            // read. "3x" fails because end points at the x, and empty text fails because it gives
            // 0.
            if (!v || *end || n < 1 || n > 8) return fail("--scale needs a whole number from 1 to 8");
            scale = int(n);
        } else if (a == "--root") {
            const char* v = value();
            if (!v || !*v) return fail("--root needs a folder");
            root = v;
        } else if (a == "--dump") {
            const char* v = value();
            if (!v || !*v) return fail("--dump needs a file name");
            dump = v;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--frames") {
            const char* v = value();
            char* end = nullptr;
            // strtoull sets errno on overflow but does not clear it, so an old ERANGE would
            // otherwise refuse a good number. The returned value cannot tell, as the largest one
            // is also a legal count.
            errno = 0;
            // The first character must be a digit because strtoull also accepts a sign, and "-1"
            // would wrap round to 18446744073709551615. Otherwise end stays null, which the next
            // test refuses.
            unsigned long long n = v && *v >= '0' && *v <= '9' ? std::strtoull(v, &end, 10) : 0;
            if (!v || !end || *end || n < 1 || errno == ERANGE)
                return fail("--frames needs a whole number from 1 to 18446744073709551615");
            frames = n;
        } else if (a == "--screenshot" || a == "--wav") {
            const char* v = value();
            if (!v || !*v) return fail(a + " needs a file name");
            (a == "--wav" ? wav_path : screenshot_path) = v;
        } else if (a == "--region") {
            const char* v = value();
            if (!v || (std::strcmp(v, "auto") && std::strcmp(v, "usa") && std::strcmp(v, "europe") && std::strcmp(v, "japan")))
                return fail("--region needs auto, usa, europe or japan");
            // Passed on as a name and value for this run, instead of being written to the registry
            // here.
            app_options.emplace_back("Region", v);
        } else if (a == "--fullscreen") {
            fullscreen = true;
        } else if (a == "--stats") {
            // The size test below lets a lone "-" through as a cartridge name.
            stats = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return fail("unknown option " + a + " (see --help)");
        } else if (cartridge.empty()) {
            cartridge = a;
        } else {
            return fail("only one cartridge can be given");
        }
    }

    // Both files are written by the callback for the frame limit, so without a limit there would
    // be no moment to write them. Testing after the loop leaves the options free to come in any
    // order.
    if ((!screenshot_path.empty() || !wav_path.empty()) && !frames) return fail("--screenshot and --wav need --frames");
    if (!wav_path.empty() && !headless) return fail("--wav needs --headless");

    DeviceModel model = device_model_for(kind);
    model.root = root.empty() ? default_device_root() : root;
    if (model.root.empty()) return fail("no device folder: give --root or set HOME");
    // The function has already printed the reason, so only the status is left to return.
    if (!device_root_usable(model.root)) return 2;
    device_start(model, headless ? headless_backend() : sdl2_backend());
    // Needs the started device for its registry, and must come before app_main so that the
    // application finds the values when it starts.
    seed_new_settings();
    // Switched on before the application starts, so the recording holds its sound from the
    // beginning.
    if (!wav_path.empty()) headless_audio_record(true);
    HostRun run;
    run.frames = frames;
    run.at_limit = write_outputs;
    run.options = app_options;
    run.stats = stats;

    if (!cartridge.empty()) {
        std::error_code ec;
        // Made absolute so that the parent folder is a full path to mount, even for a bare file
        // name. For /games/game.bin, /games is mounted and the chooser's answer is "\Storage
        // Card\game.bin".
        auto path = std::filesystem::absolute(cartridge, ec);
        if (ec || !std::filesystem::is_regular_file(path, ec)) return fail("cannot find cartridge " + cartridge);
        std::wstring name;
        if (!wide_from_utf8(path.filename().string(), &name) ||
            !device_mount(L"\\Storage Card", path.parent_path().string()))
            return fail("cannot show " + cartridge + " to the device");
        filedialog_set_first_answer(L"\\Storage Card\\" + name);
        run.cartridge_given = true;
    }
    // Must follow the cartridge block, which still sets a field of run.
    host_run_configure(run);

    HostViewOptions view;
    // A given zoom wins. Otherwise ppc480 gets 1 and the others 2, so 240x320 opens as 480x640,
    // the same size as the larger device, and 176x220 as 352x440.
    view.scale = scale ? scale : kind == DeviceKind::PocketPc480 ? 1 : 2;
    view.dump_path = dump;
    view.fullscreen = fullscreen;
    host_view_configure(view);
    // The application starts, paints its first screen and is closed again.
    if (headless && !frames) headless_when_painted([] { headless_host_close(); });

    int rc = app_main(GetModuleHandleW(nullptr));
    // Headless there is no F10 key to ask for the dump, so the screen is written once the
    // application has ended.
    if (headless && !dump.empty()) host_dump_screen(dump);
    // Asked before host_view_close, while the view still exists.
    bool no_window = !headless && host_view_failed();
    host_view_close();
    // The first trouble in this order sets the status: no window gives 1, then the application's
    // own result, then a failed output file. If the application returns 1 and the screenshot
    // failed too, the status is 1, not 2.
    return no_window ? 1 : rc ? rc : output_status;
}
