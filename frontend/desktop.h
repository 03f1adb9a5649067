// Features of the desktop program beyond the handheld: the console's region, fast-forward,
// rewind, quick states with an on-screen note, the window's fitting and the recent games. They
// sit on host keys the device does not use (host.h) and act only while a game runs with no
// dialog open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/vexo_core.h"
#include "platform/registry.h"

// Stored with the other settings under the same key; the registry value names are given.
struct DesktopSettings {
    CoreRegion Region;           // "Region": "auto", "usa", "europe" or "japan"
    uint8_t FastForwardToggle;   // Tab switches fast-forward on and off instead of holding it
    uint32_t FastForwardSpeed;   // frames emulated per frame shown while fast-forwarding
    uint32_t RewindSeconds;      // how far back the ring reaches (0: no rewind)
    uint32_t RewindMegabytes;    // the ring's memory cap
    uint8_t SmoothWindowScale;   // fit the window at any scale, not only whole steps
    uint32_t QuickStateSlot;     // 1..9
    std::vector<std::string> recent;  // "RecentGame1".."RecentGame10": host paths, newest first
};
extern DesktopSettings desktop;
constexpr size_t recent_games = 10;
constexpr uint32_t min_fast_forward = 2, max_fast_forward = 16;
constexpr uint32_t max_rewind_seconds = 600, max_rewind_megabytes = 1024;

// desktop_settings.cpp
void desktop_settings_defaults();
void desktop_settings_load(HKEY key);
void desktop_settings_save(HKEY key);
// "auto", "usa", "europe", "japan" (case-insensitive); false for anything else.
bool region_from_name(const std::string& name, CoreRegion* region);
const char* region_name(CoreRegion region);
// The region the console is to have: the command line's for this run, else the setting.
CoreRegion desktop_region();
void desktop_set_region(CoreRegion region);  // a choice of the player's, stored
// A cartridge started: first in the recent list, without repeats, ten at most.
void desktop_remember_game(const std::string& host_path);

// desktop.cpp
void desktop_start();          // at start-up: hooks installed, state cleared
void desktop_finish();         // at exit: hooks removed
void desktop_game_started();   // a cartridge was inserted: ring, undo and modes cleared
// Instead of pacing_step while running: rewinding, fast-forwarding or the ordinary pacing, with
// the note drawn over the picture. Same answer as pacing_step.
int desktop_step();
// With no cartridge on the command line: the recent games offered in a small chooser; the one
// chosen starts. False when there was nothing to offer or nothing was chosen.
bool desktop_offer_recent();

// What the features are doing, for tests and the note.
bool desktop_fast_forward();
bool desktop_rewinding();
const std::wstring& desktop_note();  // the note last shown ("" before any)
bool desktop_note_visible();
size_t desktop_rewind_frames();  // steps back available now
uint64_t desktop_frames_rewound();
size_t desktop_rewind_bytes();
// Quick state slot n's file for the current cartridge: "game.3.mds" beside "game.bin".
std::wstring quick_state_path(const std::wstring& rom, int slot);
