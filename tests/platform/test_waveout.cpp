/*
 * Checks wave output on the headless device, where buffers play as virtual time moves. Apart from
 * the test of refused opens, the tests open a device through the fixture, write prepared headers,
 * advance the ticks or wait on a semaphore, and then inspect what on_wave recorded in heard. That
 * list is shared with the device's callback thread, so heard_mutex guards it. At the end the
 * device is reset, its headers are unprepared and it is closed, in that order, because headers
 * still queued block the later steps.
 */
#include <mutex>
#include <thread>

#include "platform/time.h"
#include "platform/waveout.h"
#include "tests/platform/platform_fixture.h"

namespace {

struct Heard {
    UINT msg;
    WAVEHDR* header;
    std::thread::id thread;
    DWORD tick;
};
std::mutex heard_mutex;
std::vector<Heard> heard;
HANDLE free_slots = nullptr;  // released per WOM_DONE, as the frontend's callback does

void on_wave(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
    EXPECT_EQ(instance, DWORD_PTR(0x5EED));
    {
        // The lock ends with this block, before the semaphore is released, so a thread woken by it
        // can read heard without waiting for this callback.
        std::lock_guard lock(heard_mutex);
        heard.push_back({msg, reinterpret_cast<WAVEHDR*>(p1), std::this_thread::get_id(), GetTickCount()});
    }
    if (msg == WOM_DONE && free_slots) ReleaseSemaphore(free_slots, 1, nullptr);
}

// Returns a copy, so callers can go through the finished buffers without holding the lock.
std::vector<Heard> heard_done() {
    std::lock_guard lock(heard_mutex);
    std::vector<Heard> done;
    for (const Heard& h : heard)
        if (h.msg == WOM_DONE) done.push_back(h);
    return done;
}

WAVEFORMATEX pcm(DWORD rate, WORD channels) {
    // Block size and byte rate follow from 16-bit samples: 22050 Hz stereo gives 4 bytes a frame
    // and 88200 bytes a second.
    return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * channels * 2u, WORD(channels * 2), 16, 0};
}

class WaveOutput : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        heard.clear();
        free_slots = nullptr;
    }
    void TearDown() override {
        // A test that keeps its handle in a local leaves wave null and closes the device itself.
        if (wave) {
            waveOutReset(wave);
            for (WAVEHDR& h : headers) waveOutUnprepareHeader(wave, &h, sizeof h);
            EXPECT_EQ(waveOutClose(wave), MMSYSERR_NOERROR);
        }
        // Closed after the device, whose callbacks release it, those of the reset included.
        if (free_slots) CloseHandle(free_slots);
        free_slots = nullptr;
        PlatformTest::TearDown();
    }
    // A ring of slots of `bytes` each, prepared, like the frontend's.
    void open(DWORD rate, WORD channels, size_t slots, DWORD bytes) {
        const WAVEFORMATEX f = pcm(rate, channels);
        ASSERT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &f, DWORD_PTR(on_wave), 0x5EED, CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        // The headers point into memory, so it gets its full size first and must not be resized
        // while they are in use.
        memory.assign(slots * bytes, 0);
        headers.assign(slots, WAVEHDR{});
        for (size_t i = 0; i < slots; ++i) {
            headers[i].lpData = memory.data() + i * bytes;
            headers[i].dwBufferLength = bytes;
            ASSERT_EQ(waveOutPrepareHeader(wave, &headers[i], 32), MMSYSERR_NOERROR);
        }
    }

    HWAVEOUT wave = nullptr;
    std::vector<char> memory;
    std::vector<WAVEHDR> headers;
};

TEST_F(WaveOutput, BuffersFinishInOrderOnAnotherThreadAsTheClockPlaysThem) {
    // 8000 Hz mono at 60 frames a second: 133 sample frames (16.625 ms) a slot.
    open(8000, 1, 4, 266);
    for (WAVEHDR& h : headers) ASSERT_EQ(waveOutWrite(wave, &h, 32), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(wave, &headers[0], 32), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(wave, &headers[0], 32), WAVERR_STILLPLAYING);
    // Tick 16 is short of 16.625 and tick 17 is past it; the second slot ends at 33.25, so tick 33
    // still shows one.
    ticks_advance(16);
    EXPECT_TRUE(heard_done().empty());
    ticks_advance(1);
    EXPECT_EQ(heard_done().size(), 1u);
    ticks_advance(16);
    EXPECT_EQ(heard_done().size(), 1u);
    ticks_advance(100);
    const auto done = heard_done();
    ASSERT_EQ(done.size(), 4u);
    // The slots end at 16.625, 33.25, 49.875 and 66.5 ms, each rounded up to a whole tick. The
    // single 100 ms step still gives each callback its own time.
    const DWORD ticks[] = {17, 34, 50, 67};  // the fractions carry over from slot to slot
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(done[i].header, &headers[i]);
        EXPECT_NE(done[i].thread, std::this_thread::get_id());
        EXPECT_EQ(done[i].tick, ticks[i]);
        EXPECT_EQ(headers[i].dwFlags, WHDR_PREPARED | WHDR_DONE);
    }
    std::lock_guard lock(heard_mutex);
    EXPECT_EQ(heard.front().msg, WOM_OPEN);
    EXPECT_EQ(heard.front().thread, std::this_thread::get_id());
}

TEST_F(WaveOutput, ARingPacedBySemaphoreRunsAheadByItsSlotsOnly) {
    constexpr size_t slots = 8;
    open(22050, 2, slots, 1468);  // 367 stereo sample frames, 16.64 ms a slot
    // Starts full: the first 8 writes need no finished slot, and from then on each write needs
    // one.
    free_slots = CreateSemaphoreW(nullptr, slots, slots, nullptr);
    for (size_t frame = 0; frame < 40; ++frame) {
        ASSERT_EQ(WaitForSingleObject(free_slots, INFINITE), WAIT_OBJECT_0);
        ASSERT_EQ(waveOutWrite(wave, &headers[frame % slots], 32), MMSYSERR_NOERROR);
    }
    // Waiting let the device play just enough: 32 slots finished, 8 still queued.
    const auto done = heard_done();
    ASSERT_EQ(done.size(), 32u);
    for (size_t i = 0; i < done.size(); ++i) ASSERT_EQ(done[i].header, &headers[i % slots]);
    // 32 * 367 = 11744 frames take 532.6 ms, rounded up to 533.
    EXPECT_EQ(GetTickCount(), (32u * 367 * 1000 + 22049) / 22050);
    EXPECT_EQ(waveOutClose(wave), WAVERR_STILLPLAYING);
    // Reset returns the rest at once; then every slot is free again.
    EXPECT_EQ(waveOutReset(wave), MMSYSERR_NOERROR);
    EXPECT_EQ(heard_done().size(), 40u);
    LONG count = 0;
    // The count is already at its maximum of 8, so one more release must fail.
    EXPECT_FALSE(ReleaseSemaphore(free_slots, 1, &count));
    for (size_t i = 0; i < slots; ++i) EXPECT_EQ(WaitForSingleObject(free_slots, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(free_slots, 0), WAIT_TIMEOUT);
}

TEST_F(WaveOutput, RefusedAndBadOpensLeaveNoDevice) {
    WAVEFORMATEX f = pcm(22050, 2);
    // Not null at first, so the null check after the failed open proves that the call wrote it.
    HWAVEOUT w = reinterpret_cast<HWAVEOUT>(1);
    const auto try_open = [&] { return waveOutOpen(&w, WAVE_MAPPER, &f, DWORD_PTR(on_wave), 0x5EED, CALLBACK_FUNCTION); };
    f.wBitsPerSample = 8;
    EXPECT_EQ(try_open(), WAVERR_BADFORMAT);
    EXPECT_EQ(w, nullptr);
    f = pcm(22050, 3);
    EXPECT_EQ(try_open(), WAVERR_BADFORMAT);
    f = pcm(22050, 2);
    EXPECT_EQ(waveOutOpen(&w, 7, &f, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);

    ASSERT_EQ(try_open(), MMSYSERR_NOERROR);
    HWAVEOUT second = nullptr;
    // One output can be open at a time; a model with wave_refused gives the same error below with
    // none open.
    EXPECT_EQ(waveOutOpen(&second, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    EXPECT_EQ(waveOutClose(w), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(w), MMSYSERR_INVALHANDLE);

    DeviceModel m = device_model_for(DeviceKind::PocketPc240);
    m.wave_refused = true;
    start(m);
    EXPECT_EQ(try_open(), MMSYSERR_ALLOCATED);
    EXPECT_EQ(w, nullptr);
    char data[4];
    WAVEHDR h{};
    h.lpData = data;
    h.dwBufferLength = sizeof data;
    EXPECT_EQ(waveOutPrepareHeader(w, &h, 32), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutWrite(w, &h, 32), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(w), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutput, HeadersMustBePreparedAndWholeSampleFramesPlay) {
    open(8000, 2, 2, 10);  // 2.5 stereo frames: the half frame is never played
    WAVEHDR unprepared = headers[0];
    unprepared.dwFlags = 0;
    EXPECT_EQ(waveOutWrite(wave, &unprepared, 32), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutWrite(wave, &headers[0], 12), MMSYSERR_INVALPARAM);
    headless_audio_record(true);
    for (int i = 0; i < 20; ++i) memory[size_t(i)] = char(i);
    // Recording starts with the next device opened.
    waveOutReset(wave);
    for (WAVEHDR& h : headers) waveOutUnprepareHeader(wave, &h, 32);
    waveOutClose(wave);
    open(8000, 2, 2, 10);
    // Filled after open(), which zeroes the memory. Slot 0 holds bytes 1 to 10 and slot 1 holds 11
    // to 20.
    for (int i = 0; i < 20; ++i) memory[size_t(i)] = char(i + 1);
    waveOutWrite(wave, &headers[0], 32);
    waveOutWrite(wave, &headers[1], 32);
    const uint32_t underruns = wave_underruns();
    ticks_advance(5);
    EXPECT_EQ(heard_done().size(), 2u);
    EXPECT_EQ(wave_underruns(), underruns + 1);  // ran dry after the two slots
    headless_audio_record(false);
    const std::vector<int16_t> samples = headless_audio_samples();
    // Two slots of two whole frames with two channels make 8 samples; bytes 9 and 10, the first
    // slot's half frame, are left out.
    ASSERT_EQ(samples.size(), 8u);
    EXPECT_EQ(samples[0], int16_t(0x0201));
    // Bytes 11 and 12, low byte first.
    EXPECT_EQ(samples[4], int16_t(0x0C0B));  // the second slot, its first frame

    const std::string wav = temp + "/out.wav";
    ASSERT_TRUE(headless_audio_write_wav(wav));
    const std::string bytes = read_file(wav);
    ASSERT_EQ(bytes.size(), 44u + 16u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(uint8_t(bytes[22]), 2);                  // channels
    // The low two bytes of the rate: 0x40 and 0x1F make 0x1F40, which is 8000.
    EXPECT_EQ(uint8_t(bytes[24]) | uint8_t(bytes[25]) << 8, 8000);
    EXPECT_EQ(bytes[44], 1);
}

}  // namespace
