// ---------------------------------------------------------------------------
// Velmora :: Audio :: MusicPlayer (implementation)
// ---------------------------------------------------------------------------
#include "MusicPlayer.h"

#include <AL/alext.h>

#include <cstdio>
#include <utility>

namespace velmora::audio {

// Keeps one SoundStream playing through one OpenAL source and a fixed set of buffers. start()
// decodes and queues the first buffers; after that, repeated feed() calls take back the played
// ones, refill them through fill() and queue(), and report the end of the piece once. m_Free lists
// the buffers that are not on the source, so whatever detaches the buffers must rebuild or clear
// that list as well. create() has to succeed before start() is called.
bool MusicPlayer::create()
{
    m_Source = AlName::makeSource();
    if (!m_Source)
        return false;
    for (AlName& buffer : m_Buffers) {
        buffer = AlName::makeBuffer();
        if (!buffer)
            return false;
        m_Free.push_back(buffer);
    }
    // In front of the listener, never attenuated: a mono piece plays in
    // both channels alike.
    alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(m_Source, AL_POSITION, 0.0f, 0.0f, -1.0f);
    // OpenAL clamps a source's gain to AL_MAX_GAIN, 1.0 by default, so without this a volume of
    // 2.0 would sound like 1.0.
    alSourcef(m_Source, AL_MAX_GAIN, 1000.0f);
    return true;
}

void MusicPlayer::release()
{
    // OpenAL refuses to delete a buffer that a source still holds, so the source is stopped and
    // emptied before the buffers are released.
    if (m_Source) {
        alSourceStop(m_Source);
        alSourcei(m_Source, AL_BUFFER, 0);
    }
    m_Stream.reset();
    m_Free.clear();
    m_Source.release();
    for (AlName& buffer : m_Buffers)
        buffer.release();
}

void MusicPlayer::start(std::unique_ptr<SoundStream> stream, std::string path, float volume, bool loop)
{
    // The new piece is decoded ahead while the old one still plays.
    std::unique_ptr<SoundStream> old = std::exchange(m_Stream, std::move(stream));
    m_Path = std::move(path);
    m_Loop = loop;
    m_Paused = false;
    m_Drained = false;
    m_Reported = false;
    const std::size_t channels = static_cast<std::size_t>(m_Stream->channels());
    const std::size_t perBuffer = static_cast<std::size_t>(kBufferFrames) * channels;
    // Room for all the buffers at once, as none may be queued while the old piece still holds
    // them: in stereo 4096 * 2 * 4 = 32768 samples. feed() later reuses only the first quarter.
    m_Staging.resize(perBuffer * kBuffers);
    std::array<int64_t, kBuffers> frames{};
    int filled = 0;
    // A short piece fills fewer buffers: 5000 frames without looping give 4096, then 904, then 0,
    // so filled ends at 2.
    while (filled < kBuffers) {
        const int64_t got = fill(m_Staging.data() + perBuffer * filled, kBufferFrames);
        if (got == 0)
            break;
        frames[filled++] = got;
    }

    // The stop has to come first: OpenAL rejects a change of AL_BUFFER while the source is playing
    // or paused.
    alSourceStop(m_Source);
    alSourcei(m_Source, AL_BUFFER, 0); // every buffer is free again
    m_Free.clear();
    for (const AlName& buffer : m_Buffers)
        m_Free.push_back(buffer);
    // Stereo channels go to the matching speakers as recorded.
    alSourcei(m_Source, AL_DIRECT_CHANNELS_SOFT, channels == 2 ? AL_TRUE : AL_FALSE);
    alSourcef(m_Source, AL_GAIN, volume);
    for (int i = 0; i < filled; ++i) {
        queue(m_Free.back(), m_Staging.data() + perBuffer * i, frames[i]);
        m_Free.pop_back();
    }
    // If nothing could be decoded the source stays stopped, and the next feed() finds an empty
    // queue with m_Drained set and reports the end.
    if (filled > 0)
        alSourcePlay(m_Source);
}

void MusicPlayer::stop()
{
    if (!m_Stream)
        return;
    alSourceStop(m_Source);
    alSourcei(m_Source, AL_BUFFER, 0);
    m_Free.clear();
    for (const AlName& buffer : m_Buffers)
        m_Free.push_back(buffer);
    m_Stream.reset();
    m_Paused = false;
}

void MusicPlayer::pause()
{
    if (m_Stream && !m_Paused) {
        m_Paused = true;
        alSourcePause(m_Source);
    }
}

void MusicPlayer::resume()
{
    if (m_Stream && m_Paused) {
        m_Paused = false;
        ALint queued = 0;
        alGetSourcei(m_Source, AL_BUFFERS_QUEUED, &queued);
        if (queued > 0)
            alSourcePlay(m_Source);
    }
}

void MusicPlayer::setVolume(float volume) { alSourcef(m_Source, AL_GAIN, volume); }

bool MusicPlayer::feed()
{
    if (!m_Stream)
        return false;
    ALint processed = 0;
    alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_Source, 1, &buffer);
        m_Free.push_back(buffer);
    }
    // One staging area serves every refill, because alBufferData copies the samples before queue()
    // returns.
    while (!m_Free.empty() && !m_Drained) {
        const int64_t got = fill(m_Staging.data(), kBufferFrames);
        if (got == 0)
            break;
        queue(m_Free.back(), m_Staging.data(), got);
        m_Free.pop_back();
    }
    // A paused source is not in AL_PLAYING either; without this return the code below would start
    // it again.
    if (m_Paused)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        return false;
    ALint queued = 0;
    alGetSourcei(m_Source, AL_BUFFERS_QUEUED, &queued);
    if (queued > 0) {
        // The mixer ran dry before a refill (the machine was busy): go on.
        alSourcePlay(m_Source);
        return false;
    }
    if (!m_Drained)
        return false;
    // stop() drops the stream, so the end is reported once: the next feed() returns false at its
    // first check.
    stop();
    return true;
}

int64_t MusicPlayer::fill(int16_t* out, int64_t frames)
{
    const int64_t channels = m_Stream->channels();
    int64_t done = 0;
    bool rewound = false;
    // Looping a piece of 3000 frames into a buffer of 4096 reads 3000, rewinds, then reads 1096
    // from the start.
    while (done < frames && !m_Drained) {
        const int64_t got = m_Stream->read(out + done * channels, frames - done);
        if (!m_Stream->failure().empty() && !m_Reported) {
            m_Reported = true;
            std::fprintf(stderr, "[Audio] Music \"%s\": %s; it plays as far as it decodes.\n", m_Path.c_str(),
                         m_Stream->failure().c_str());
            std::fflush(stderr);
        }
        done += got;
        if (done == frames)
            break;
        // The end of the file. A pass that gave nothing would loop forever.
        if (!m_Loop || (rewound && got == 0) || !m_Stream->rewind())
            m_Drained = true;
        // The first empty read is allowed: when the previous buffer ended exactly on the last
        // frame, this call begins with got == 0 and must still rewind.
        rewound = true;
    }
    return done;
}

void MusicPlayer::queue(ALuint buffer, const int16_t* samples, int64_t frames)
{
    const int channels = m_Stream->channels();
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples,
                 static_cast<ALsizei>(frames * channels * static_cast<int64_t>(sizeof(int16_t))),
                 m_Stream->sampleRate());
    alSourceQueueBuffers(m_Source, 1, &buffer);
}

} // namespace velmora::audio
