// Wave output: 16-bit PCM buffers played strictly in the order written, each returned with a
// WOM_DONE callback on the device's own thread when it has been played. On the SDL2 backend the
// device is SDL2 audio; headless it is a simulated device whose clock is the virtual tick
// counter (time.h), which can also record what it played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wintypes.h"

using MMRESULT = UINT;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFF;
constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD WAVE_FORMAT_QUERY = 0x00000001;

// Messages to the callback: WOM_OPEN and WOM_CLOSE on the caller's thread inside waveOutOpen
// and waveOutClose, WOM_DONE (p1 = the WAVEHDR*) on the device thread.
constexpr UINT WOM_OPEN = 0x3BB;
constexpr UINT WOM_CLOSE = 0x3BC;
constexpr UINT WOM_DONE = 0x3BD;
using WAVEOUTPROC = void (*)(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                             DWORD_PTR dwParam2);

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

// The device's header is 32 bytes; on a 64-bit host the pointers make it 48, so allocate
// headers by sizeof(WAVEHDR). The header-size arguments below accept 32 or sizeof(WAVEHDR).
constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_BEGINLOOP = 0x04;
constexpr DWORD WHDR_ENDLOOP = 0x08;
constexpr DWORD WHDR_INQUEUE = 0x10;
struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

// waveout.cpp. One device, opened once at a time (a second open answers MMSYSERR_ALLOCATED, as
// does every open on a device model with wave_refused). Formats: PCM, 1 or 2 channels, 16 bits,
// 1000..192000 Hz (else WAVERR_BADFORMAT); device WAVE_MAPPER or 0. On failure *phwo is null.
MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen);
// WAVERR_STILLPLAYING while buffers are queued (waveOutReset first).
MMRESULT waveOutClose(HWAVEOUT hwo);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);  // STILLPLAYING if queued
// WAVERR_UNPREPARED for a header not prepared, WAVERR_STILLPLAYING for one still queued.
MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);
// Returns every queued buffer (their WOM_DONE callbacks have run when it returns). Not to be
// called from the callback.
MMRESULT waveOutReset(HWAVEOUT hwo);
// Times the device ran out of queued sound while open (the frontend's sound quality figure).
uint32_t wave_underruns();
