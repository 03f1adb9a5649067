// Inside the platform library: the host screen saver, which the backlight requirement holds off.
#pragma once

// sdl2/screen_saver.cpp
void sdl_hold_screen_saver(bool hold);
