// ---------------------------------------------------------------------------
// Velmora :: bench :: music's memory over a 10-minute piece
//
// Writes a 10-minute stereo FLAC at 48 kHz (a chord with a little noise, so
// that it does not compress to nothing), plays it as music through OpenAL's
// loopback device as fast as the mixer goes (an Audio with Output::Manual:
// update() and render() in 1024-frame steps, as the service thread would),
// and prints the process's resident memory every minute of music. Beside
// it, in the same run: the resident memory before playing, and after the
// same file is loaded whole as a sound effect (what decoding it whole
// would cost).
// ---------------------------------------------------------------------------
#include "Audio/Audio.h"

#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kMinutes = 10;
constexpr int kStep = 1024;

double residentMiB()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool writePiece(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!out)
        return false;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-300, 300);
    std::vector<int16_t> block(static_cast<size_t>(kRate) * 2);
    const double tones[] = {220.0, 277.18, 329.63};
    for (int second = 0; second < kMinutes * 60; ++second) {
        for (int i = 0; i < kRate; ++i) {
            const double t = (static_cast<double>(second) * kRate + i) / kRate;
            double value = 0.0;
            for (double tone : tones)
                value += std::sin(2 * M_PI * tone * t);
            block[2 * static_cast<size_t>(i)] = static_cast<int16_t>(value * 6000 + noise(random));
            block[2 * static_cast<size_t>(i) + 1] = static_cast<int16_t>(value * 5000 + noise(random));
        }
        sf_writef_short(out, block.data(), kRate);
    }
    sf_close(out);
    return true;
}

} // namespace

int main()
{
    const std::string path = (std::filesystem::temp_directory_path()
                              / ("velmora-bench-music-" + std::to_string(getpid()) + ".flac"))
                                 .string();
    std::printf("Velmora music streaming: a %d-minute stereo FLAC at %d Hz through the loopback device\n", kMinutes,
                kRate);
    if (!writePiece(path)) {
        std::printf("could not write %s\n", path.c_str());
        return 1;
    }
    const double decodedMiB = kMinutes * 60.0 * kRate * 2 * sizeof(int16_t) / (1024.0 * 1024.0);
    std::printf("file: %.1f MiB on disk, %.1f MiB of samples decoded\n",
                static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0), decodedMiB);
    {
        velmora::Audio audio(velmora::Audio::Output::Manual, kRate);
        std::vector<float> mix(static_cast<size_t>(kStep) * 2);
        audio.update();
        audio.render(mix.data(), kStep);
        const double before = residentMiB();
        std::printf("resident before playing: %.1f MiB\n", before);

        audio.playMusic(path, 1.0, false);
        const auto start = std::chrono::steady_clock::now();
        double peak = before;
        long frames = 0;
        int minute = 0;
        while (audio.musicPlaying()) {
            audio.update();
            audio.render(mix.data(), kStep);
            frames += kStep;
            peak = std::max(peak, residentMiB());
            if (frames >= static_cast<long>(minute + 1) * 60 * kRate) {
                ++minute;
                std::printf("  minute %2d of music: resident %.1f MiB\n", minute, residentMiB());
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("played %.1f minutes of music in %.1f s; resident at most %.1f MiB (%+.1f MiB over before "
                    "playing)\n",
                    frames / 60.0 / kRate, seconds, peak, peak - before);

        auto whole = audio.loadSound(path);
        std::printf("reference, same run: the same file loaded whole as a sound: resident %.1f MiB (%+.1f MiB), "
                    "%.1f s of samples\n",
                    residentMiB(), residentMiB() - before, whole->duration());
    }
    std::filesystem::remove(path);
    return 0;
}
