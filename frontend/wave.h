// Sound output: a ring of wave slots, one per emulated frame, played in order through the wave
// device; a semaphore counts the free slots so that emulation running ahead of the sound waits.
#pragma once

#include <cstdint>

#include "platform/waveout.h"

extern HWAVEOUT wave_out;          // the open device, or null
extern uint16_t wave_slot_count;   // 512 on Pocket PC, 64 elsewhere
extern uint32_t wave_slot_bytes;   // one frame at the pacing rate: (rate / pace_fps) x channels x 2
// Each slot's memory: at least wave_slot_bytes, and room for the most sample frames one core
// frame writes (a 50 Hz game, or a pacing rate above 60, writes more than a pacing frame holds).
extern uint32_t wave_slot_stride;
extern uint8_t* wave_memory;
extern WAVEHDR* wave_headers;  // null while no ring exists
extern uint32_t wave_index;    // the slot the next frame fills
extern HANDLE wave_free;  // free slots besides the one being filled: N - 1 at open

// wave.cpp
int wave_open(uint32_t rate, uint32_t channels);  // 0, or 1 when the ring cannot be allocated
int wave_close();
int16_t* wave_current_slot();  // null when no ring exists
// True when the ring is open for that channel count and a slot holds any frame at that rate.
bool wave_slot_holds(int32_t rate, bool stereo);
// Queues the current slot with the sample frames the core wrote into it (a slot plays at least
// wave_slot_bytes: silence after a shorter frame, every sample of a longer one) and waits for a
// free slot. 1 when nothing was queued.
int wave_queue(int32_t sample_frames);
// Waits until every queued slot has played: a run that ends after a number of frames lets the
// sound of all of them out before it closes the device.
void wave_drain();
void wave_done(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
