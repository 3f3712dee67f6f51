// ---------------------------------------------------------------------------
// Velmora :: Audio :: MusicPlayer
//
// One music stream on one OpenAL source: a few buffers of samples queued
// ahead, each refilled from the file as soon as it has been played, so that
// only those buffers are ever in memory however long the piece. A new piece
// is decoded into the buffers before the old one stops, so switching leaves
// no gap beyond the mixer's own step. Loops start over without a gap: the
// end and the start of the file meet inside one buffer.
//
// Used only by the thread that services the Audio (never by a caller);
// needs the Audio's context current.
// ---------------------------------------------------------------------------
#pragma once

#include "Audio/AlObjects.h"
#include "Audio/SoundDecode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::audio {

class MusicPlayer {
public:
    // Four buffers of 4096 frames: about 90 ms each at 44.1 kHz, 370 ms
    // queued ahead of the mixer.
    static constexpr int kBuffers = 4;
    static constexpr int64_t kBufferFrames = 4096;

    // The source and the buffers; false when OpenAL could not make them.
    bool create();
    // Stops and deletes everything.
    void release();

    // Replaces whatever plays with `stream`, from its start.
    void start(std::unique_ptr<SoundStream> stream, std::string path, float volume, bool loop);
    void stop();
    void pause();
    void resume();
    void setVolume(float volume);

    // Refills played buffers and restarts the source after an underrun.
    // True once the piece has played out (not looping, or nothing more could
    // be decoded); the player is then empty.
    bool feed();
    bool active() const { return m_Stream != nullptr; }

private:
    // Up to `frames` frames of the piece (from its start again when looping).
    int64_t fill(int16_t* out, int64_t frames);
    void queue(ALuint buffer, const int16_t* samples, int64_t frames);

    AlName m_Source;
    std::array<AlName, kBuffers> m_Buffers;
    std::vector<ALuint> m_Free; // buffers not queued
    std::unique_ptr<SoundStream> m_Stream;
    std::string m_Path;
    bool m_Loop = false;
    bool m_Paused = false;
    bool m_Drained = false;  // nothing more to decode
    bool m_Reported = false; // the stream's problem was told once
    std::vector<int16_t> m_Staging;
};

} // namespace velmora::audio
