// nightbeam_sounds: writes the built-in clips as WAV files to listen to them outside the game, with an
// optional spectrogram PNG beside each (to see a clip's shape at a glance), and prints what each took.
//   nightbeam_sounds [--rate HZ] [--spectrogram] OUTDIR [CLIP...]
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/audio/sound_bank.h"
#include "platform/options/number_option.h"

namespace {

namespace fs = std::filesystem;
using nb::fe::synth::Buffer;

// In-place radix-2 FFT. The size must be a power of two, since the passes below keep doubling the
// block length. The result is not scaled, so magnitudes grow with the size.
void Fft(std::vector<std::complex<float>>& a) {
    const std::size_t n = a.size();
    // Puts the elements in bit-reversed order, with j counting from its top bit down: for n = 8, i
    // = 1, 2, 3 give j = 4, 2, 6. Without the i < j test the second visit to a pair would undo its
    // swap.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins pairs of finished transforms of len / 2 points into one of len points, wk
    // turning by one len-th of a circle per k.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const float angle = -2.0f * 3.14159265f / static_cast<float>(len);
        const std::complex<float> w(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<float> wk(1, 0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// A spectrogram (log-frequency rows from 40 Hz to the Nyquist, time left to right) over a waveform strip.
bool WriteSpectrogram(const Buffer& b, const fs::path& file) {
    constexpr std::size_t kFft = 2048;
    constexpr int kRows = 240, kWave = 60;
    const std::size_t frames = b.frames();
    // About 600 columns for an effect; long loops get wider pictures, one column per 512 frames.
    const std::size_t kHop = std::clamp<std::size_t>(frames / 600, 32, 512);
    // At least one column, even for a clip shorter than a hop. One second at 44100 Hz gives a hop
    // of 73 frames and 604 columns.
    const int cols = static_cast<int>(std::max<std::size_t>(1, frames / kHop));
    const int height = kRows + kWave;
    std::vector<unsigned char> px(static_cast<std::size_t>(cols * height * 3), 0);
    std::vector<std::complex<float>> bins(kFft);
    const double nyquist = b.rate / 2.0;
    for (int col = 0; col < cols; ++col) {
        for (std::size_t i = 0; i < kFft; ++i) {
            // A column analyses 2048 frames from its own start, at least four hops, so neighbours
            // overlap. Frames past the end count as zero, which lets the last columns run off the
            // clip.
            const std::size_t f = col * kHop + i;
            float v = 0;
            if (f < frames)
                for (int c = 0; c < b.channels; ++c) v += b.samples[f * b.channels + c];
            // The Hann window fades both ends of the block, so its cut edges do not smear energy
            // across the rows.
            const float window = 0.5f - 0.5f * std::cos(2 * 3.14159265f * i / kFft);
            bins[i] = {v * window / b.channels, 0};
        }
        Fft(bins);
        for (int row = 0; row < kRows; ++row) {
            // Each row down lowers the frequency by the same ratio: at 44100 Hz, row 120 is about
            // 939 Hz and reads bin 43. Row 0 is the Nyquist, which would be bin 1024, hence the
            // cap at 1023.
            const double hz = 40 * std::pow(nyquist / 40, 1.0 - static_cast<double>(row) / kRows);
            const auto bin = std::min(kFft / 2 - 1, static_cast<std::size_t>(hz / nyquist * (kFft / 2)));
            // 0 dB is a full-scale sine (its peak bin under a Hann window is a quarter of the size).
            const float db = 20 * std::log10(std::abs(bins[bin]) / (kFft / 4) + 1e-7f);
            // Maps -80..0 dB to 0..1, so -40 dB gives 0.5 and the colour (204, 63, 15). Red
            // saturates first, at 0.625, and blue rises steeply only above two thirds, so full
            // scale is white.
            const float u = std::clamp((db + 80) / 80, 0.0f, 1.0f);
            unsigned char* p = &px[static_cast<std::size_t>((row * cols + col) * 3)];
            p[0] = static_cast<unsigned char>(255 * std::min(1.0f, u * 1.6f));
            p[1] = static_cast<unsigned char>(255 * u * u);
            p[2] = static_cast<unsigned char>(255 * std::max(0.0f, u * 3 - 2) + 60 * (1 - u) * u);
        }
        float peak = 0;
        // The strip takes its peak from this column's hop alone, not from the longer FFT block,
        // and over all channels.
        for (std::size_t i = col * kHop; i < std::min(frames, col * kHop + kHop); ++i)
            for (int c = 0; c < b.channels; ++c)
                peak = std::max(peak, std::fabs(b.samples[i * b.channels + c]));
        const int h = static_cast<int>(peak * (kWave / 2 - 1));
        for (int y = kWave / 2 - h; y <= kWave / 2 + h; ++y) {
            unsigned char* p = &px[static_cast<std::size_t>(((kRows + y) * cols + col) * 3)];
            p[0] = 90;
            p[1] = 200;
            p[2] = 255;
        }
    }
    return stbi_write_png(file.string().c_str(), cols, height, 3, px.data(), cols * 3) != 0;
}

int Usage() {
    std::fprintf(stderr, "usage: nightbeam_sounds [--rate HZ] [--spectrogram] OUTDIR [CLIP...]\n");
    return 2;
}

}  // namespace

// Returns 2 for bad arguments, 1 when the folder cannot be made or something fails for a clip, 0
// otherwise. One failed clip does not stop the rest.
int main(int argc, char** argv) {
    int rate = 44100;
    bool spectrogram = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A trailing --rate without a value fails this test and falls to the "--" case below,
        // which prints the usage.
        if (a == "--rate" && i + 1 < argc) {
            int64_t hz = 0;
            std::string why;
            if (!nb::options::ReadWhole(a, argv[++i], nb::fe::kMinClipRate, nb::fe::kMaxClipRate, hz, why)) {
                std::fprintf(stderr, "nightbeam_sounds: %s\n", why.c_str());
                return Usage();
            }
            rate = static_cast<int>(hz);
        } else if (a == "--spectrogram") {
            spectrogram = true;
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else {
            args.push_back(a);
        }
    }
    if (args.empty()) return Usage();
    const fs::path out = args[0];
    // The first plain argument is the folder, the rest are clip names; with none given, the whole
    // bank is written.
    std::vector<std::string> names(args.begin() + 1, args.end());
    if (names.empty())
        for (const auto& c : nb::fe::BuiltInClips()) names.emplace_back(c.name);
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "nightbeam_sounds: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    int failures = 0;
    double total = 0;
    for (const std::string& name : names) {
        const auto start = std::chrono::steady_clock::now();
        auto clip = nb::fe::RenderBuiltInClip(name, rate);
        // Taken before encoding and writing, so the figure covers synthesis alone.
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!clip) {
            std::fprintf(stderr, "nightbeam_sounds: no clip '%s' (or rate %d out of range)\n", name.c_str(),
                         rate);
            ++failures;
            continue;
        }
        total += ms;
        const auto wav = nb::fe::EncodeWav(*clip);
        const fs::path file = out / (name + ".wav");
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        if (!f) {
            std::fprintf(stderr, "nightbeam_sounds: cannot write %s\n", file.c_str());
            ++failures;
            continue;
        }
        if (spectrogram && !WriteSpectrogram(*clip, out / (name + ".png"))) ++failures;
        std::printf("%-24s %6.2f s  %d ch  peak %.2f  rendered in %7.1f ms\n", name.c_str(), clip->seconds(),
                    clip->channels, clip->Peak(), ms);
    }
    std::printf("%zu clips rendered in %.0f ms\n", names.size() - static_cast<std::size_t>(failures), total);
    return failures ? 1 : 0;
}
