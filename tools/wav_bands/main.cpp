// Prints what a WAV recording holds per frequency band up to 22 kHz, and how often it jumps by
// more than 12,000 from one sample to the next.
//   vexo-wav-bands FILE.wav [FILE.wav ...]
#include <cstdio>

#include "tools/common/sound_analysis.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vexo-wav-bands FILE.wav [FILE.wav ...]\n");
        return 2;
    }
    constexpr double edges[] = {0, 250, 500, 1000, 2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000, 22050};
    int status = 0;
    for (int a = 1; a < argc; ++a) {
        WavData wav;
        if (!wav_read(argv[a], wav)) {
            std::fprintf(stderr, "%s: not a 16-bit PCM WAV file\n", argv[a]);
            status = 1;
            continue;
        }
        const size_t frames = wav.samples.size() / size_t(wav.channels);
        const std::vector<double> spectrum = power_spectrum(wav.samples.data(), frames, wav.channels);
        std::printf("%s: %zu frames, %d Hz, %d channel%s\n", argv[a], frames, wav.rate, wav.channels,
                    wav.channels == 1 ? "" : "s");
        for (size_t b = 0; b + 1 < std::size(edges) && edges[b] < wav.rate / 2.0; ++b)
            std::printf("  %5.0f-%5.0f Hz %7.1f dB\n", edges[b], edges[b + 1],
                        band_db(spectrum, wav.rate, edges[b], edges[b + 1]));
        std::printf("  steps above 12000: %zu\n", big_steps(wav.samples.data(), frames, wav.channels));
    }
    return status;
}
