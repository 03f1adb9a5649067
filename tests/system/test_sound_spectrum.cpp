// The tone generator as it reaches the output, measured in its spectrum: tones swept up to the
// top of the chip's range and its noise at every rate (psg_sweep.bin) carry nothing below
// 20 kHz but what the chip makes, and the DAC stream of dac_stream.s its sine.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "sound/sn76496.h"
#include "tests/tools/testrom_start.h"
#include "tools/common/sound_analysis.h"

namespace {

constexpr int rate = 44100, fft_size = 4096;
constexpr double bin_hz = double(rate) / fft_size;
constexpr double stray_limit_db = -40;
// A 50 Hz frame holds 882 samples at 44100 Hz but lasts 312 lines of 3420 master clocks: the
// chips' frequencies reach the recording this much higher.
constexpr double pal_scale = 44100.0 / (882 * 53203424.0 / (312 * 3420));

// The samples of each row of the sweep, without the frames around the row's change.
std::map<int, std::vector<int16_t>> sweep_rows() {
    std::map<int, std::vector<int16_t>> rows;
    if (!start_testrom("psg_sweep.bin")) return rows;
    int row = -1, frames_in_row = 0;
    for (int f = 0; f < 560; ++f) {
        runner_frame(0, false, false);
        const int now = runner_ram16(0xFF0000);
        frames_in_row = now == row ? frames_in_row + 1 : 0;
        row = now;
        if (frames_in_row < 3 || frames_in_row > 18) continue;
        rows[row].insert(rows[row].end(), runner_samples(), runner_samples() + runner_sample_frames() * 2);
    }
    runner_stop();
    return rows;
}

double bin_power(const std::vector<double>& s, double hz, int width = 1) {
    double p = 0;
    const int centre = int(std::lround(hz / bin_hz));
    for (int i = centre - width; i <= centre + width; ++i)
        if (i >= 0 && size_t(i) < s.size()) p += s[size_t(i)];
    return p;
}

// The strongest peak below 20 kHz that lies on no harmonic of f0 (odd ones only for a square
// wave), in dB below the strongest peak of all (-200 when there is none).
double stray_peak_db(const std::vector<double>& s, double f0, bool odd_only) {
    double strongest = 0, stray = 0;
    for (double p : s) strongest = std::max(strongest, p);
    for (size_t i = 2; i + 1 < s.size(); ++i) {
        const double f = double(i) * bin_hz;
        if (f >= 20000) break;
        if (s[i] < s[i - 1] || s[i] < s[i + 1]) continue;
        const double k = std::round(f / f0);
        const bool on_harmonic = k >= 1 && std::abs(f - k * f0) <= 3 * bin_hz && (!odd_only || int(k) % 2 == 1);
        if (!on_harmonic) stray = std::max(stray, s[i]);
    }
    return stray > 0 ? 10 * std::log10(stray / strongest) : -200;
}

TEST(SoundSpectrum, ToneGeneratorMakesNoToneOrImageTheChipDoesNot) {
    const auto rows = sweep_rows();
    ASSERT_EQ(rows.size(), 27u) << "26 rows and the silence after them";
    const double clock = sn76496_clock_pal * pal_scale;  // the sweep is a 50 Hz cartridge
    const int tone_periods[] = {0x3FF, 0x200, 0x100, 0x80, 0x40, 0x20, 0x10, 0x0C, 8, 6, 5, 4, 3, 2, 1};
    for (int r = 0; r < 15; ++r) {
        const std::vector<int16_t>& s = rows.at(r);
        const std::vector<double> spectrum = power_spectrum(s.data(), s.size() / 2, 2, fft_size);
        const double f0 = clock / (32.0 * tone_periods[r]);
        if (f0 < 20000) {
            EXPECT_LT(stray_peak_db(spectrum, f0, true), stray_limit_db) << "tone at " << f0 << " Hz";
            EXPECT_GT(band_db(spectrum, rate, f0 - 3 * bin_hz, f0 + 3 * bin_hz), -25) << "tone at " << f0 << " Hz sounds";
        } else {
            // Above the band: nothing of it below 20 kHz.
            EXPECT_LT(band_db(spectrum, rate, 20, 20000), -70) << "tone at " << f0 << " Hz";
        }
    }
    // White noise's spectrum has nulls at the multiples of its shift rate (clock / 512, 1024,
    // 2048 for the first three rates); aliasing would fill them.
    for (int r = 15; r < 18; ++r) {
        const std::vector<int16_t>& s = rows.at(r);
        const std::vector<double> spectrum = power_spectrum(s.data(), s.size() / 2, 2, fft_size);
        const double shift_rate = clock / (512 << (r - 15));
        for (double null = shift_rate; null < 20000; null += shift_rate) {
            const double between = bin_power(spectrum, null - shift_rate / 2, 8) / 17;
            const double at = bin_power(spectrum, null, 0);
            EXPECT_LT(10 * std::log10(at / between), -25) << "white noise rate " << r - 15 << ", null at " << null << " Hz";
        }
    }
    // Periodic noise repeats the seed's pattern every 15 shifts (its taps rotate 15 bits): a tone
    // at the shift rate / 15 with every harmonic.
    for (int r = 18; r < 21; ++r) {
        const std::vector<int16_t>& s = rows.at(r);
        const std::vector<double> spectrum = power_spectrum(s.data(), s.size() / 2, 2, fft_size);
        const double f0 = clock / (512 << (r - 18)) / 15;
        EXPECT_LT(stray_peak_db(spectrum, f0, false), stray_limit_db) << "periodic noise rate " << r - 18;
    }
    // At tone 3's rate the shift rate is clock / 32 / period: white noise of period 0x40 has its
    // first null at 1.7 kHz.
    {
        const std::vector<int16_t>& s = rows.at(21);
        const std::vector<double> spectrum = power_spectrum(s.data(), s.size() / 2, 2, fft_size);
        const double shift_rate = clock / 32 / 0x40;
        for (double null = shift_rate; null < 20000; null += shift_rate)
            EXPECT_LT(10 * std::log10(bin_power(spectrum, null, 0) / (bin_power(spectrum, null - shift_rate / 2, 8) / 17)), -25)
                << "null at " << null << " Hz";
    }
}

// The DAC stream's sine, without the images of the driver's write rate (near 29 kHz, which
// would fold to 15 kHz) or steps between neighbouring samples.
TEST(SoundSpectrum, DacStreamKeepsToItsSine) {
    if (!start_testrom("dac_stream.bin")) return;
    std::vector<int16_t> s;
    for (int f = 0; f < 200; ++f) {
        runner_frame(0, false, false);
        if (f >= 20) s.insert(s.end(), runner_samples(), runner_samples() + runner_sample_frames() * 2);
    }
    runner_stop();
    const std::vector<double> spectrum = power_spectrum(s.data(), s.size() / 2, 2, fft_size);
    double peak_hz = 0, peak = 0;
    for (size_t i = 1; i < spectrum.size(); ++i)
        if (spectrum[i] > peak) peak = spectrum[i], peak_hz = double(i) * bin_hz;
    EXPECT_GT(peak_hz, 300);
    EXPECT_LT(peak_hz, 600);
    EXPECT_LT(band_db(spectrum, rate, 12000, 20000) - band_db(spectrum, rate, peak_hz - 50, peak_hz + 50), -35)
        << "12-20 kHz, where the write rate's images would fold";
    EXPECT_EQ(big_steps(s.data(), s.size() / 2, 2), 0u);
}

}  // namespace
