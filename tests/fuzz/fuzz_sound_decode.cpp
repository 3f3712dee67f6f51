// Fuzz target: sound decoding as Audio::loadSound does it (libsndfile from
// memory into 16-bit samples, with the engine's checks of the header, the
// channels, the rate and the length), then as music is read: from a file,
// a piece at a time, to its end, back to its start and on. A failure must
// give a reason and no samples; a decoded sound must be mono or stereo at a
// rate OpenAL takes, with all of its frames * channels samples readable
// (touched here, so that AddressSanitizer sees a short buffer).
#include "Audio/SoundDecode.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bytes that decode to more than this are refused like a too long effect:
// the fuzzer's memory stays small (a few KB of FLAC can promise gigabytes).
constexpr std::size_t kMaxBytes = 8u << 20;

void checkWhole(const uint8_t* data, size_t size)
{
    const velmora::audio::DecodedSound sound = velmora::audio::decodeSound(data, size, kMaxBytes);
    if (!sound.ok()) {
        if (sound.error.empty() || !sound.samples.empty())
            std::abort();
        return;
    }
    if (sound.channels < 1 || sound.channels > velmora::audio::kMaxChannels || sound.sampleRate < 1
        || sound.sampleRate > velmora::audio::kMaxSampleRate || sound.frames <= 0
        || sound.samples.size() != static_cast<size_t>(sound.frames) * static_cast<size_t>(sound.channels)
        || sound.samples.size() * sizeof(int16_t) > kMaxBytes)
        std::abort();
    int sum = 0;
    for (size_t i = 0; i < sound.samples.size(); i += 97)
        sum += sound.samples[i];
    sum += sound.samples.back();
    volatile int sink = sum;
    (void)sink;
}

// The same bytes as a file (in memory, named through /proc), read as music.
void checkStream(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("velmora-sound", 0);
    if (fd < 0)
        return;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string why;
    std::unique_ptr<velmora::audio::SoundStream> stream = velmora::audio::SoundStream::open(path, why);
    if (!stream) {
        if (why.empty())
            std::abort();
    } else {
        if (stream->channels() < 1 || stream->channels() > velmora::audio::kMaxChannels)
            std::abort();
        std::vector<int16_t> piece(static_cast<size_t>(1024) * static_cast<size_t>(stream->channels()));
        // To the end (at most as much as a whole decode may give), back to
        // the start, and a piece more.
        int64_t total = 0;
        for (;;) {
            const int64_t got = stream->read(piece.data(), 1024);
            if (got < 0 || got > 1024)
                std::abort();
            total += got;
            if (got < 1024 || total * stream->channels() * 2 > static_cast<int64_t>(kMaxBytes))
                break;
        }
        if (stream->rewind() && stream->read(piece.data(), 1024) < 0)
            std::abort();
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkWhole(data, size);
    checkStream(data, size);
    return 0;
}
