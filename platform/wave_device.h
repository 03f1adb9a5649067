// Inside the platform library: the wave output's queue as its two devices see it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/waveout.h"

struct WaveOut;  // an open device (waveout.cpp)

// waveout.cpp: what a device does with the queue. Each takes the queue's own lock.
// Copies up to `bytes` of queued sound, in order, into out (or only consumes it when out is
// null) and hands every buffer it finished to the callback thread; answers the bytes taken. A
// pull that comes up short counts one underrun per dry spell.
size_t wave_pull(WaveOut* w, uint8_t* out, size_t bytes);
size_t wave_bytes_to_head_end(WaveOut* w);  // until the oldest buffer is done; SIZE_MAX if none
void wave_wait_delivered(WaveOut* w);       // until every finished buffer's WOM_DONE has run
const WAVEFORMATEX& wave_format(const WaveOut* w);
void*& wave_device_state(WaveOut* w);  // the device's own record
