/*
 * Passes the flag straight to SDL without counting; the caller counts holds.
 */
#include "platform/sdl2/sdl2_backend.h"

#include <SDL.h>

void sdl_hold_screen_saver(bool hold) {
    if (hold)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}
