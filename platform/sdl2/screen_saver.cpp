/*
 * Turns SDL's screen saver off while held and on again afterwards.
 */
#include "platform/sdl2/screen_saver.h"

#include <SDL.h>

void sdl_hold_screen_saver(bool hold) {
    if (hold)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}
