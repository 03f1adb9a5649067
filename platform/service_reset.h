// Inside the platform library: what device_start resets, service by service, so a test starts
// from a fresh device. Each is called with the new model already in place.
#pragma once

void input_reset();    // input.cpp: keys released, pressed bits cleared
void time_reset();     // time.cpp: virtual clock to 0, real clock base to now
void gx_reset();       // gx.cpp: display and input closed
void wave_reset();     // waveout.cpp: any open device reset and closed
void power_reset();    // system.cpp: requirements dropped, screen saver allowed again
void library_reset();  // library.cpp: loads forgotten (registered modules stay)
void files_reset();    // files.cpp: mounts and find handles dropped
