// The whole application on a fresh headless handheld: start-up, the main loop stepped by the
// test, the demo cartridge on the device's storage card, and the exit path at the end.
#pragma once

#include <cstdlib>
#include <cwchar>
#include <filesystem>

#include "device_fixture.h"
#include "frontend/app_state.h"
#include "frontend/files.h"
#include "frontend/input.h"
#include "frontend/settings.h"
#include "frontend/shell.h"
#include "platform/calllog.h"
#include "platform/filedialog.h"
#include "platform/headless/headless_window.h"
#include "platform/library.h"
#include "platform/menubar.h"
#include "platform/time.h"
#include "tests/common/testdata.h"

inline const wchar_t* const demo_cartridge = L"\\Storage Card\\demo.bin";

class ShellTest : public HeadlessDevice {
protected:
    void SetUp() override {
        HeadlessDevice::SetUp();
        restart();
        std::filesystem::path card = host(L"\\Storage Card");
        std::filesystem::create_directories(card);
        std::filesystem::copy_file(testrom_path("demo.bin"), card / "demo.bin");
    }
    void TearDown() override {
        quit();
        HeadlessDevice::TearDown();
    }
    // A fresh device of `model` with nothing of an earlier run left in the frontend.
    void restart() {
        start_device();
        headless_reset();
        run_state = RUN_IDLE;
        rom_path[0] = 0;
        main_window = menu_bar = nullptr;
        platform_kind = 0;
        ipaq_h3800 = false;
        keypad_bits = 0;
        backlight_request = nullptr;
        screenshot_number = 0;
        file_dialog_uses = 0;
    }

    // Another kind of device, fresh, with the demo cartridge on its card.
    void restart_as(DeviceKind kind) {
        quit();
        model = device_model_for(kind);
        restart();
        std::filesystem::create_directories(host(L"\\Storage Card"));
        std::filesystem::copy_file(testrom_path("demo.bin"), host(demo_cartridge),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    void launch() { ASSERT_EQ(shell_start(GetModuleHandleW(nullptr)), 0); }
    void command(UINT id) { SendMessageW(main_window, WM_COMMAND, id, 0); }
    void choose(const std::wstring& device_path) { filedialog_set_first_answer(device_path); }
    void open_demo() {
        choose(demo_cartridge);
        command(IDM_LOAD_ROM);
    }
    void tap(int x, int y) {
        SendMessageW(main_window, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
        SendMessageW(main_window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // The main loop for `ms` of virtual time (while idle or paused the clock is moved by hand).
    void run_ms(DWORD ms) {
        const DWORD end = GetTickCount() + ms;
        while (int32_t(GetTickCount() - end) < 0) {
            if (!shell_step()) return;
            if (run_state != RUN_RUNNING) ticks_advance(1);
        }
    }
    // Everything scripted so far, delivered through the main loop.
    void drain() {
        while (headless_pending() && shell_step()) {
        }
    }
    void quit() {
        if (!main_window) return;
        SendMessageW(main_window, WM_CLOSE, 0, 0);
        while (shell_step()) {
        }
        shell_finish();
    }
    HMENU file_menu() {
        return reinterpret_cast<HMENU>(SendMessageW(menu_bar, SHCMBM_GETSUBMENU, 0, IDM_FILE));
    }
    bool grayed(UINT item) { return GetMenuState(file_menu(), item, MF_BYCOMMAND) & MF_GRAYED; }
    size_t logged(const std::string& prefix) {
        size_t n = 0;
        for (const std::string& line : call_log_lines()) n += line.rfind(prefix, 0) == 0;
        return n;
    }
};
