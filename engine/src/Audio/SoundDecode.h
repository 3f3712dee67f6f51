// ---------------------------------------------------------------------------
// Velmora :: Audio :: sound decoding
//
// Reading sound files with libsndfile (WAV, AIFF, FLAC, Ogg Vorbis, Opus,
// MP3 and the other formats it knows): whole, into interleaved 16-bit
// samples, for effects (decodeSound, decodeSoundFile); or a piece at a time
// from the file, for music (SoundStream). Only mono and stereo are taken.
// No OpenAL here, so the decoder can be exercised without a device (the fuzz
// target tests/fuzz/fuzz_sound_decode.cpp links only this).
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::audio {

// What a sound may be: one or two channels, and a rate OpenAL resamples.
constexpr int32_t kMaxChannels = 2;
constexpr int32_t kMaxSampleRate = 384000;
// A whole sound goes into one OpenAL buffer, whose size is an int; past
// this a file is music, not an effect.
constexpr std::size_t kMaxDecodedBytes = std::size_t{1} << 30;

struct DecodedSound {
    std::vector<int16_t> samples; // frames * channels, interleaved
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int64_t frames = 0;
    // Why there are no samples, in a few words ("no such file", "cut short
    // (...)", the decoder's reason...); empty when decoding worked.
    std::string error;

    bool ok() const { return error.empty(); }
};

// From memory. Fails (an error, nothing else) on data libsndfile cannot
// decode, on more than two channels, on a rate outside 1 Hz..384 kHz, on
// no samples, on a file cut short (fewer samples than its header promises,
// where the format says how many), and on more than maxDecodedBytes of
// samples.
DecodedSound decodeSound(const unsigned char* bytes, std::size_t size,
                         std::size_t maxDecodedBytes = kMaxDecodedBytes);
// From a file: also fails when it cannot be opened or read.
DecodedSound decodeSoundFile(const std::string& path, std::size_t maxDecodedBytes = kMaxDecodedBytes);

// A sound file read a piece at a time, from the file itself (never read
// whole). Move-only; one thread at a time.
class SoundStream {
public:
    // Opens and checks the file as decodeSoundFile does, as far as its header
    // tells (a FLAC file cut short is only found at its end). Null, with the
    // reason in `error`, when it cannot be played.
    static std::unique_ptr<SoundStream> open(const std::string& path, std::string& error);
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    int32_t channels() const { return m_Channels; }
    int32_t sampleRate() const { return m_SampleRate; }

    // Reads up to `frames` frames into `out` (frames * channels samples).
    // Fewer only at the end of the file or on a decoder failure (then
    // failure() says why); 0 at the end.
    int64_t read(int16_t* out, int64_t frames);
    // Back to the first frame; false (and a failure) when the decoder cannot.
    bool rewind();
    // Why reading stopped early, or that the file turned out cut short at its
    // end; empty while all is well.
    const std::string& failure() const { return m_Failure; }

private:
    SoundStream() = default;

    void* m_File = nullptr; // SNDFILE
    int32_t m_Channels = 0;
    int32_t m_SampleRate = 0;
    int64_t m_DeclaredFrames = 0; // what the header says; -1 when it only estimates
    int64_t m_FramesThisPass = 0;
    std::vector<float> m_Scratch;
    std::string m_Failure;
};

// Within the first bytes of a WAV or AIFF file (`head`, `headSize` of them)
// and the file's whole size: a reason when the header promises more bytes of
// samples than the file holds, otherwise empty (also for other formats and
// for lengths written as unknown).
std::string headerPromisesMore(const unsigned char* head, std::size_t headSize, uint64_t fileSize);

} // namespace velmora::audio
