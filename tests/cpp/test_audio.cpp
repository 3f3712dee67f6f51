// Audio: decoding every format libsndfile writes here (and the files that
// must be refused, with the reason), then exact mixes rendered through
// OpenAL's loopback device: what a voice, a pan, a pitch, a loop, a stop, the
// voice limit, the volumes and the music stream put into the output.
#include "Audio/Audio.h"
#include "Audio/SoundDecode.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;
using velmora::Audio;
using velmora::Voice;
using velmora::audio::decodeSound;
using velmora::audio::decodeSoundFile;
using velmora::audio::headerPromisesMore;
using velmora::audio::SoundStream;

// The tests build their Audio at this rate too, so a sound written at kRate and played at pitch 1
// needs no resampling and can be compared with the mix sample for sample. 480 frames are 10 ms.
constexpr int kRate = 48000;

// A sine of `frequency` Hz; in stereo the right channel is `rightScale` of
// the left (so that the channels can be told apart).
std::vector<int16_t> tone(int frames, int channels, double frequency, double amplitude, double rightScale = 0.5,
                          int rate = kRate)
{
    // Interleaved: frame i holds its channels side by side from index i * channels. The cast comes
    // before the multiplication so that the product is computed in size_t.
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2 * M_PI * frequency * i / rate);
        // The factor is 32767, not 32768, so that an amplitude of 1 still fits int16_t at its
        // positive peak. Readers of these samples divide by 32768, the decoders' convention.
        samples[static_cast<size_t>(i) * channels] = static_cast<int16_t>(std::lrint(value * 32767));
        if (channels == 2)
            samples[static_cast<size_t>(i) * 2 + 1] = static_cast<int16_t>(std::lrint(value * rightScale * 32767));
    }
    return samples;
}

// Frames where the sign changes, per channel, over a stretch: twice the
// frequency times the duration.
double frequencyOf(const std::vector<float>& stereo, int channel, size_t first, size_t count, int rate = kRate)
{
    // Starts at first + 1 because a frame is compared with the one before it. Zero counts as
    // positive, so silence gives no crossings and a frequency of 0.
    int crossings = 0;
    for (size_t i = first + 1; i < first + count; ++i)
        if ((stereo[(i - 1) * 2 + channel] < 0) != (stereo[i * 2 + channel] < 0))
            ++crossings;
    // A sine crosses zero twice a period. 440 Hz over 3840 frames at 48000 (0.08 s) gives about 70
    // crossings, and 70 / 2 / 0.08 = 437.5. One crossing more or less moves the result by 6.25 Hz
    // there, which is why callers allow a tolerance of 10 or more.
    return crossings / 2.0 / (static_cast<double>(count) / rate);
}

// Root mean square of one channel over a stretch; for a sine this is its amplitude divided by the
// square root of 2, so 0.5 measures about 0.354. The stretch must lie inside the buffer and must
// not be empty, as the sum is divided by count.
double rmsOf(const std::vector<float>& stereo, int channel, size_t first, size_t count)
{
    double sum = 0;
    for (size_t i = first; i < first + count; ++i)
        sum += static_cast<double>(stereo[i * 2 + channel]) * stereo[i * 2 + channel];
    return std::sqrt(sum / static_cast<double>(count));
}

// The last frame with any sound in it, plus one (0 for silence).
size_t soundingFrames(const std::vector<float>& stereo, float threshold = 1e-4f)
{
    // Walks back from the end, with `frame` one past the frame it looks at: indices frame * 2 - 2
    // and frame * 2 - 1 are the left and right samples of frame - 1. If frame 4799 is the last to
    // sound, 4800 comes back. The default threshold is a little over three 16-bit steps, so a
    // fainter ending counts as silence.
    for (size_t frame = stereo.size() / 2; frame > 0; --frame)
        if (std::fabs(stereo[frame * 2 - 2]) > threshold || std::fabs(stereo[frame * 2 - 1]) > threshold)
            return frame;
    return 0;
}

// Gives a suite a scratch folder and helpers that write real sound files into it. AudioMix
// inherits the static hooks, so the folder is made anew for that suite and removed after it. Files
// stay from one test to the next within a suite, and writing a name again replaces the file.
class SoundFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps two runs of the binary at the same time from sharing a folder,
        // which the first to finish would delete under the other.
        s_Folder = fs::path(::testing::TempDir()) / ("velmora_audio_" + std::to_string(::getpid()));
        fs::create_directories(s_Folder);
    }
    static void TearDownTestSuite() { fs::remove_all(s_Folder); }

    static std::string path(const std::string& name) { return (s_Folder / name).string(); }

    // Writes samples with libsndfile in the given major format and encoding.
    static std::string write(const std::string& name, int format, int channels, int rate,
                             const std::vector<int16_t>& samples)
    {
        const std::string file = path(name);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        // The failure is recorded and the path is returned anyway, so the caller goes on with a
        // file that may not exist.
        EXPECT_NE(out, nullptr) << name << ": " << sf_strerror(nullptr);
        if (!out)
            return file;
        // Lossy coders at their best, so that the tone survives.
        double level = 0.0;
        // Both commands must come before the first write, since they govern how the samples that
        // follow are converted and coded.
        sf_command(out, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
        // Shorts into a float file as -1..1, as every float file holds them.
        sf_command(out, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
        // libsndfile's writef calls count frames, not single values: 600 values in 6 channels are
        // 100 frames.
        const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
        // The format packs the container and the sample encoding into one int; the mask keeps the
        // container part for the comparison.
        if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
            // libsndfile 1.2's MP3 writer garbles interleaved shorts; floats
            // come out right.
            std::vector<float> asFloat(samples.size());
            std::transform(samples.begin(), samples.end(), asFloat.begin(), [](int16_t v) { return v / 32768.0f; });
            sf_writef_float(out, asFloat.data(), frames);
        } else {
            sf_writef_short(out, samples.data(), frames);
        }
        // Closing flushes the coder and completes the header's lengths, so it has to happen before
        // the path is handed to a reader.
        sf_close(out);
        return file;
    }

    static std::string writeBytes(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        // The stream is a temporary: it is destroyed, and so flushed and closed, at the end of
        // this statement, before the path is returned. An empty vector still creates the file,
        // with no bytes in it.
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    static std::vector<unsigned char> readBytes(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        // The iterators read raw characters without skipping white space. A file that cannot be
        // opened gives an empty vector, not an error.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static fs::path s_Folder;
};

fs::path SoundFiles::s_Folder;

// ---------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------

TEST_F(SoundFiles, EveryFormatDecodesToItsFramesRateAndTone)
{
    // `exact` picks the check: 0 demands identical samples, 1 allows one step for the trip through
    // float, and -1 marks an encoding that loses detail, which is judged by length, frequency and
    // level instead. The 8-bit WAV belongs to the last group although it is not compressed.
    struct Case {
        const char* name;
        int format;
        int rate;
        int exact; // lossless: the very samples come back (within this many steps)
    };
    const Case cases[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 0},
        {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 0},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 1},
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, -1},
        {"pcm16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 32000, 0},
        {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 0},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, -1},
        {"opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, -1},
        {"layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, -1},
    };
    for (const Case& c : cases) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + (channels == 2 ? " stereo" : " mono"));
            // A quarter of a second at the case's own rate, rounded down: 12000 frames at 48000,
            // 2756 at 11025.
            const int frames = c.rate / 4;
            const std::vector<int16_t> samples = tone(frames, channels, 440.0, 0.5, 0.5, c.rate);
            // The channel count goes in front of the name ("1pcm16.wav", "2pcm16.wav") so that the
            // mono and stereo files of a case stay apart.
            const std::string file = write(std::to_string(channels) + c.name, c.format, channels, c.rate, samples);
            const velmora::audio::DecodedSound sound = decodeSoundFile(file);
            // A fatal assertion here leaves the whole test, so the cases after a failing one are
            // not run; the trace above tells which case it was.
            ASSERT_TRUE(sound.ok()) << sound.error;
            EXPECT_EQ(sound.channels, channels);
            EXPECT_EQ(sound.sampleRate, c.rate);
            EXPECT_EQ(sound.samples.size(), static_cast<size_t>(sound.frames) * channels);
            if (c.exact >= 0) {
                ASSERT_EQ(sound.samples.size(), samples.size());
                for (size_t i = 0; i < samples.size(); ++i)
                    ASSERT_LE(std::abs(sound.samples[i] - samples[i]), c.exact) << "sample " << i;
                continue;
            }
            // Lossy coders keep the length (MP3 within one frame of 1152) and
            // the tone.
            EXPECT_NEAR(static_cast<double>(sound.frames), frames, 1152);
            std::vector<float> asFloat(sound.samples.size());
            std::transform(sound.samples.begin(), sound.samples.end(), asFloat.begin(),
                           [](int16_t s) { return s / 32768.0f; });
            if (channels == 1) { // frequencyOf reads stereo
                std::vector<float> stereo(asFloat.size() * 2);
                for (size_t i = 0; i < asFloat.size(); ++i)
                    stereo[2 * i] = stereo[2 * i + 1] = asFloat[i];
                asFloat.swap(stereo);
            }
            // Measures the middle half, clear of what a lossy coder does at the start and end. For
            // the MP3 case of 11025 frames the window runs from 2756 to 8268, which still fits if
            // the decoded sound comes out 1152 frames short.
            const size_t middle = static_cast<size_t>(frames) / 4;
            EXPECT_NEAR(frequencyOf(asFloat, 0, middle, frames / 2, c.rate), 440.0, 10.0);
            // Level is checked as well as pitch: amplitude 0.5 should measure about 0.354 on the
            // left, and the right channel, written at half of that, about 0.177. Swapped or merged
            // stereo channels would fail here.
            EXPECT_NEAR(rmsOf(asFloat, 0, middle, frames / 2), 0.5 / std::sqrt(2.0), 0.05);
            if (channels == 2)
                EXPECT_NEAR(rmsOf(asFloat, 1, middle, frames / 2), 0.25 / std::sqrt(2.0), 0.05);
        }
    }
}

TEST_F(SoundFiles, FilesThatCannotBePlayedSayWhy)
{
    // 4800 mono frames of 16 bits are 9600 bytes, the number expected in the message for half.wav
    // below. Changing the length here means changing that text too.
    const std::vector<int16_t> samples = tone(4800, 1, 440.0, 0.5);
    const std::string wav = write("whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, samples);
    const std::string flac = write("whole.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, kRate, tone(48000, 1, 440, 0.5));
    const std::string ogg = write("whole.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, kRate, samples);
    const std::vector<unsigned char> wavBytes = readBytes(wav);
    const std::vector<unsigned char> flacBytes = readBytes(flac);
    const std::vector<unsigned char> oggBytes = readBytes(ogg);
    // Keeps the front half, so the header survives and goes on promising the full length while the
    // data behind it is missing.
    const auto half = [](const std::vector<unsigned char>& bytes) {
        return std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    };
    // A directory with a sound's extension shows that the kind of file is checked, not its name.
    fs::create_directories(path("folder.wav"));
    const std::string sixChannels
        = write("six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, kRate, std::vector<int16_t>(6 * 100, 1000));
    // With no samples the writer still produces a well-formed file, so this case is about a valid
    // header with zero frames, unlike the zero-byte empty.wav.
    const std::string noFrames = write("none.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, {});

    struct Case {
        std::string file;
        std::string reason; // in so many words
    };
    // The last path is built with an explicit length of 12 so that the NUL stays inside the
    // string; built from the literal alone it would end after "with".
    const Case cases[] = {
        {path("missing.wav"), "no such file"},
        {path("folder.wav"), "not a regular file"},
        {writeBytes("empty.wav", {}), "the file is empty"},
        {writeBytes("text.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', '\n'}),
         "not a sound file this engine decodes"},
        {writeBytes("half.wav", half(wavBytes)), "cut short (the header promises 9600 bytes of samples, the file holds"},
        // Cut at the end of a frame it ends early ("cut short (decoded ...");
        // in the middle of one the decoder loses sync ("damaged or cut short
        // (decoded ...").
        {writeBytes("half.flac", half(flacBytes)), "cut short (decoded "},
        {writeBytes("half.ogg", half(oggBytes)), "damaged or cut short"},
        {sixChannels, "6 channels (only mono and stereo sounds are played)"},
        {noFrames, "no samples"},
        {std::string("with\0nul.wav", 12), "the path contains a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const velmora::audio::DecodedSound sound = decodeSoundFile(c.file);
        EXPECT_FALSE(sound.ok());
        // The reason may stand anywhere in the message, so "cut short (decoded " also matches
        // inside "damaged or cut short (decoded ". A refused sound must hand out no partial
        // samples either, which the next check covers.
        EXPECT_NE(sound.error.find(c.reason), std::string::npos) << sound.error;
        EXPECT_TRUE(sound.samples.empty());
        // A stream refuses what its header tells (a FLAC cut short is only
        // found at its end).
        if (c.file.find("half.flac") == std::string::npos) {
            std::string why;
            EXPECT_EQ(SoundStream::open(c.file, why), nullptr);
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        }
    }
    // More than the limit decodes is refused, not cut.
    const velmora::audio::DecodedSound big = decodeSound(wavBytes.data(), wavBytes.size(), 1000);
    // The WAV holds 4800 samples against a limit of 1000. rfind(text, 0) can match only at
    // position 0, so a result of 0 means "starts with"; the same idiom is used in the tests below.
    EXPECT_EQ(big.error.rfind("too long to decode whole", 0), 0u) << big.error;
}

// Works on headers built in memory, with the file size passed as a separate number. That lets a
// case claim any length without a file of that size existing.
TEST(SoundHeader, WavAndAiffLengthsAreCheckedAgainstTheFile)
{
    // RIFF sizes are stored lowest byte first and AIFF sizes highest byte first, hence the two
    // helpers. A size of 100 is 64 00 00 00 in hex here and 00 00 00 64 from be().
    const auto le = [](uint32_t v) {
        return std::vector<unsigned char>{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    };
    const auto be = [](uint32_t v) {
        return std::vector<unsigned char>{static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    };
    const auto cat = [](std::initializer_list<std::vector<unsigned char>> parts) {
        std::vector<unsigned char> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Copies exactly four characters and no terminating NUL, so a chunk name must have at least
    // four; "odd " is padded with a space for that reason.
    const auto text = [](const char* s) { return std::vector<unsigned char>(s, s + 4); };
    // RIFF, a 3-byte odd chunk (padded to 4), then data: 32 bytes of header.
    const auto wav = [&](uint32_t dataSize) {
        // 12 bytes of RIFF header, 12 for the odd chunk with its padding and 8 for the data
        // chunk's name and size make the 32. A parser that skipped 3 bytes instead of 4 would land
        // on the padding and miss "data".
        return cat({text("RIFF"), le(0), text("WAVE"), text("odd "), le(3), {1, 2, 3, 0}, text("data"), le(dataSize)});
    };
    const auto aiff = [&](uint32_t ssndSize) {
        // 28 bytes in all. The last two zero fields, offset and block size, are counted in the
        // SSND size, so a size of 8 + 50 promises 50 bytes of samples and the file must be 28 + 50
        // long.
        return cat({text("FORM"), be(0), text("AIFF"), text("SSND"), be(ssndSize), be(0), be(0)});
    };
    struct Case {
        std::vector<unsigned char> head;
        uint64_t fileSize;
        bool cutShort;
    };
    // In the huge-size case, 32 + 0xFFFFFFF0 would wrap to 16 in 32-bit arithmetic and seem to fit
    // the 132-byte file, so the sum has to be made in 64 bits. Where the head is too short, the
    // data chunk is out of its reach or the format is another one, no verdict is expected, which
    // is an empty reason.
    const Case cases[] = {
        {wav(100), 32 + 100, false},        // exactly enough
        {wav(100), 32 + 99, true},          // one byte short
        {wav(0xFFFFFFFFu), 32, false},      // length unknown (a stream's writer)
        {wav(0), 32, false},                // length unknown
        {wav(0xFFFFFFF0u), 32 + 100, true}, // no overflow on a huge size
        {aiff(8 + 50), 28 + 50, false},
        {aiff(8 + 50), 28 + 49, true},
        {cat({text("RIFF"), le(0), text("WAVE"), text("big "), le(0xFFFFFFFFu)}), 1000, false}, // data beyond the head
        {text("RIFF"), 4, false},           // too short to tell
        {cat({text("OggS"), le(0), le(0)}), 5, false},
    };
    for (const Case& c : cases) {
        const std::string reason = headerPromisesMore(c.head.data(), c.head.size(), c.fileSize);
        EXPECT_EQ(!reason.empty(), c.cutShort) << reason;
        if (c.cutShort)
            EXPECT_EQ(reason.rfind("cut short (the header promises ", 0), 0u) << reason;
    }
}

// ---------------------------------------------------------------------------
// Mixing through the loopback device
// ---------------------------------------------------------------------------

class AudioMix : public SoundFiles {
protected:
    // With manual output the test drives the clock: sound advances by the frames that render() is
    // asked for, so results do not depend on timing or on a sound card.
    void SetUp() override { m_Audio = std::make_unique<Audio>(Audio::Output::Manual, kRate); }
    // The Audio must be gone before the next test's SetUp, because opening a second one while
    // another is open throws.
    void TearDown() override { m_Audio.reset(); }

    // Applies what was asked, then mixes `frames` frames.
    std::vector<float> mix(int frames)
    {
        m_Audio->update();
        // The output is interleaved stereo floats, two values per frame, whatever the channels of
        // the sounds being played.
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        m_Audio->render(out.data(), frames);
        return out;
    }

    std::shared_ptr<velmora::Sound> load(const std::string& name, const std::vector<int16_t>& samples, int channels,
                                         int rate = kRate)
    {
        // Use a new name for each sound within a test: loadSound can answer with the Sound it
        // already has for that path, whatever has been written to the file since.
        return m_Audio->loadSound(write(name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, samples));
    }

    std::unique_ptr<Audio> m_Audio;
};

TEST_F(AudioMix, AStereoVoiceIsMixedSampleForSampleThenEndsAndIsReclaimed)
{
    const std::vector<int16_t> samples = tone(4800, 2, 440.0, 0.5);
    const auto sound = load("stereo.wav", samples, 2);
    EXPECT_EQ(sound->channels(), 2);
    EXPECT_EQ(sound->sampleRate(), kRate);
    EXPECT_DOUBLE_EQ(sound->duration(), 0.1);
    EXPECT_EQ(m_Audio->loadSound(path("stereo.wav")), sound); // decoded once, by path

    Voice voice = sound->play();
    EXPECT_TRUE(voice.playing());
    // 1200 frames more than the sound has, so that the buffer also shows the silence after its
    // end. The comparison below can be exact because a 16-bit value divided by 32768 fits a float
    // without rounding.
    const std::vector<float> out = mix(6000);
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(out[i], samples[i] / 32768.0f) << "sample " << i;
    EXPECT_EQ(soundingFrames(out), 4800u);

    // Ended: reclaimed at the next update, and its handle ignores calls.
    m_Audio->update();
    EXPECT_FALSE(voice.playing());
    voice.setVolume(0.5);
    voice.stop();
    EXPECT_EQ(soundingFrames(mix(1000)), 0u);
}

TEST_F(AudioMix, VoicesAddUpAndEveryVolumeScales)
{
    const std::vector<int16_t> a = tone(2400, 2, 440.0, 0.3);
    const std::vector<int16_t> b = tone(2400, 2, 660.0, 0.2);
    const auto first = load("a.wav", a, 2);
    const auto second = load("b.wav", b, 2);
    first->play(0.5);
    second->play(2.0); // above 1 amplifies
    m_Audio->setMasterVolume(0.5);
    // The expected peak is at most 0.5 * (0.5 * 0.3 + 2.0 * 0.2) = 0.275, well under full scale,
    // so no clipping can hide a wrong gain. The comparison allows for rounding because sums and
    // products of floats are involved.
    const std::vector<float> out = mix(2400);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(out[i], 0.5f * (0.5f * a[i] / 32768.0f + 2.0f * b[i] / 32768.0f), 1e-6f) << "sample " << i;
}

TEST_F(AudioMix, PanMovesAMonoVoiceBetweenTheChannels)
{
    const auto sound = load("mono.wav", tone(4800, 1, 440.0, 0.5), 1);
    // Start values no measured level can reach, so that the first pan passes the comparisons. The
    // pans must stay in rising order, since each round expects less on the left and more on the
    // right than the one before.
    double previousLeft = 2.0, previousRight = -1.0;
    for (double pan : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
        SCOPED_TRACE(pan);
        sound->play(1.0, 1.0, pan);
        const std::vector<float> out = mix(4800);
        const double left = rmsOf(out, 0, 0, 4800), right = rmsOf(out, 1, 0, 4800);
        if (pan == -1.0) {
            EXPECT_NEAR(left, 0.5 / std::sqrt(2.0), 0.01); // all of it on the left
            EXPECT_LT(right, 1e-3);
        } else if (pan == 1.0) {
            EXPECT_LT(left, 1e-3);
            EXPECT_NEAR(right, 0.5 / std::sqrt(2.0), 0.01);
        } else if (pan == 0.0) {
            EXPECT_NEAR(left, right, 1e-6);
        }
        EXPECT_LT(left, previousLeft);
        EXPECT_GT(right, previousRight);
        previousLeft = left;
        previousRight = right;
        mix(480); // the tail
    }
    // A stereo sound keeps its channels whatever the pan.
    const std::vector<int16_t> stereo = tone(2400, 2, 440.0, 0.5);
    // The test keeps no handle to this Sound: the pointer is gone at the end of the statement, and
    // the voice has to play on all the same.
    load("pan-stereo.wav", stereo, 2)->play(1.0, 1.0, -1.0);
    const std::vector<float> out = mix(2400);
    for (size_t i = 0; i < stereo.size(); ++i)
        ASSERT_EQ(out[i], stereo[i] / 32768.0f) << "sample " << i;
}

TEST_F(AudioMix, PitchTwoPlaysAnOctaveUpInHalfTheTime)
{
    const auto sound = load("pitch.wav", tone(9600, 1, 440.0, 0.5), 1);
    // Panned fully left so that the whole signal is in channel 0, the one measured. 9600 frames at
    // double speed last 4800, and the 8 frames of tolerance leave room for the resampler's edges.
    sound->play(1.0, 2.0, -1.0);
    const std::vector<float> out = mix(12000);
    EXPECT_NEAR(static_cast<double>(soundingFrames(out)), 4800.0, 8.0);
    EXPECT_NEAR(frequencyOf(out, 0, 480, 3840), 880.0, 15.0);

    // And changed while playing: from then on at the new rate.
    Voice voice = sound->play(1.0, 1.0, -1.0);
    mix(2400);
    voice.setPitch(0.5);
    const std::vector<float> slower = mix(4800);
    // The first 480 frames after the change are left out of the measurement. At half speed the
    // 4800 frames use up 2400 of the sound, after the 2400 already played, so it is still sounding
    // throughout.
    EXPECT_NEAR(frequencyOf(slower, 0, 480, 3840), 220.0, 10.0);
}

TEST_F(AudioMix, ALoopKeepsPlayingUntilStopped)
{
    // 480 Hz at 48000 is 100 frames a period, so 1000 frames hold exactly ten.
    const std::vector<int16_t> samples = tone(1000, 2, 480.0, 0.5); // whole periods: a seamless loop
    Voice voice = load("loop.wav", samples, 2)->play(1.0, 1.0, 0.0, true);
    const std::vector<float> out = mix(5500);
    // 5500 frames are five and a half rounds. The remainder maps output frame 1000 back to sample
    // 0, so a frame lost or repeated at the seam would shift what follows and fail.
    for (size_t frame = 0; frame < 5500; ++frame)
        ASSERT_EQ(out[frame * 2], samples[(frame % 1000) * 2] / 32768.0f) << "frame " << frame;
    m_Audio->update();
    EXPECT_TRUE(voice.playing());

    voice.stop();
    EXPECT_FALSE(voice.playing()); // at once, for the caller
    EXPECT_EQ(soundingFrames(mix(1024)), 0u);
}

TEST_F(AudioMix, PastTheLimitTheOldestNonLoopingVoiceIsCut)
{
    // One second long, far more than the few times 480 frames mixed here, so a voice that stops
    // was cut and did not run out.
    const auto sound = load("limit.wav", tone(48000, 1, 440.0, 0.1), 1);
    std::vector<Voice> voices;
    voices.push_back(sound->play(1.0, 1.0, 0.0, true)); // the oldest, but looping
    // Counting from 1 makes the loop and the one-shots together fill the limit exactly; the next
    // play() is the first that needs a place.
    for (int i = 1; i < Audio::kVoiceLimit; ++i)
        voices.push_back(sound->play());
    mix(480);
    for (const Voice& voice : voices)
        ASSERT_TRUE(voice.playing());

    Voice newest = sound->play();
    EXPECT_TRUE(newest.playing());
    EXPECT_TRUE(voices[0].playing());  // the loop stays
    EXPECT_FALSE(voices[1].playing()); // the oldest one-shot made way
    for (int i = 2; i < Audio::kVoiceLimit; ++i)
        EXPECT_TRUE(voices[i].playing()) << i;
    // The cut voice's handle does not reach the voice that took its place.
    voices[1].stop();
    voices[1].setVolume(0.0);
    EXPECT_TRUE(newest.playing());
    mix(480);
    EXPECT_TRUE(newest.playing());

    // All voices looping: a new play is dropped, nothing is cut.
    for (Voice& voice : voices)
        voice.stop();
    // `newest` is not in `voices`, so it has to be stopped separately for all the places to be
    // free for the loops.
    newest.stop();
    std::vector<Voice> loops;
    for (int i = 0; i < Audio::kVoiceLimit; ++i)
        loops.push_back(sound->play(1.0, 1.0, 0.0, true));
    // A play that finds no place does not throw; it returns a handle that reports not playing.
    Voice dropped = sound->play();
    EXPECT_FALSE(dropped.playing());
    mix(480);
    for (const Voice& loop : loops)
        EXPECT_TRUE(loop.playing());
}

TEST_F(AudioMix, ValuesOutOfRangeNameTheirArgument)
{
    const auto sound = load("values.wav", tone(480, 1, 440.0, 0.5), 1);
    // Looping, so that the voice cannot end by itself and the last check speaks about the refused
    // calls alone.
    Voice voice = sound->play(1.0, 1.0, 0.0, true);
    const double nan = std::nan(""), inf = HUGE_VAL;
    // The calls are stored as functions so that each one runs, and throws, inside the try below.
    // `argument` is the name the message must carry: the set_pan case expects "[Audio] pan must be
    // " at its start.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* argument;
    };
    const Case cases[] = {
        {"volume < 0", [&] { sound->play(-0.1); }, "volume"},
        {"volume nan", [&] { sound->play(nan); }, "volume"},
        {"volume inf", [&] { sound->play(inf); }, "volume"},
        {"pitch 0", [&] { sound->play(1.0, 0.0); }, "pitch"},
        {"pitch < 0", [&] { sound->play(1.0, -1.0); }, "pitch"},
        {"pitch inf", [&] { sound->play(1.0, inf); }, "pitch"},
        {"pan > 1", [&] { sound->play(1.0, 1.0, 1.01); }, "pan"},
        {"pan < -1", [&] { sound->play(1.0, 1.0, -2.0); }, "pan"},
        {"pan nan", [&] { sound->play(1.0, 1.0, nan); }, "pan"},
        {"set_volume", [&] { voice.setVolume(nan); }, "volume"},
        {"set_pitch", [&] { voice.setPitch(0.0); }, "pitch"},
        {"set_pan", [&] { voice.setPan(-inf); }, "pan"},
        {"music volume", [&] { m_Audio->setMusicVolume(-1.0); }, "volume"},
        {"master volume", [&] { m_Audio->setMasterVolume(nan); }, "volume"},
        {"play_music volume", [&] { m_Audio->playMusic(path("values.wav"), inf); }, "volume"},
    };
    for (const Case& c : cases) {
        // Just std::invalid_argument is caught; another exception type escapes and fails the test
        // as well.
        try {
            c.call();
            ADD_FAILURE() << c.what << ": nothing thrown";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()).rfind(std::string("[Audio] ") + c.argument + " must be ", 0), 0u)
                << c.what << ": " << error.what();
        }
    }
    m_Audio->update();
    EXPECT_TRUE(voice.playing()); // nothing was changed
    EXPECT_FALSE(m_Audio->musicPlaying());
}

TEST_F(AudioMix, LoadFailuresNameThePathAndTheReason)
{
    try {
        m_Audio->loadSound(path("nothing-here.ogg"));
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "[Audio] Could not load sound \"" + path("nothing-here.ogg") + "\": no such file.");
    }
    try {
        // The refusal has to come from playMusic itself, not later while streaming. The message is
        // compared by its beginning, which leaves room for further detail after the reason.
        m_Audio->playMusic(writeBytes("music.txt", {'l', 'a', 'l', 'a'}));
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("[Audio] Could not play music \"" + path("music.txt")
                                                      + "\": not a sound file this engine decodes",
                                                  0),
                  0u)
            << error.what();
    }
    EXPECT_FALSE(m_Audio->musicPlaying());
}

TEST_F(AudioMix, MusicStreamsGaplesslyLoopsAndEnds)
{
    // Longer than the buffers queued ahead, and not a whole number of them.
    const std::vector<int16_t> samples = tone(30000, 2, 300.0, 0.4);
    const std::string file = write("music.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, samples);

    m_Audio->playMusic(file, 1.0, false);
    EXPECT_TRUE(m_Audio->musicPlaying());
    std::vector<float> out;
    // 40 steps of 1024 are 40960 frames, so the piece's 30000 are followed by 10960 of silence.
    // mix() calls update() before each step, which is where the stream gets its chance to refill.
    for (int i = 0; i < 40; ++i) { // in steps, as the service thread refills
        const std::vector<float> step = mix(1024);
        out.insert(out.end(), step.begin(), step.end());
    }
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(out[i], samples[i] / 32768.0f) << "sample " << i;
    EXPECT_EQ(soundingFrames(out), 30000u);
    m_Audio->update();
    EXPECT_FALSE(m_Audio->musicPlaying()); // played out

    // Looping: the end meets the start with no gap, and it goes on.
    m_Audio->playMusic(file, 0.5, true);
    out.clear();
    // 81920 frames cover two full rounds and part of a third, crossing the seam at frames 30000
    // and 60000. The right channel is compared this time, and halving a 16-bit value is still
    // exact in a float.
    for (int i = 0; i < 80; ++i) {
        const std::vector<float> step = mix(1024);
        out.insert(out.end(), step.begin(), step.end());
    }
    for (size_t frame = 0; frame < 80 * 1024; ++frame)
        ASSERT_EQ(out[frame * 2 + 1], 0.5f * samples[(frame % 30000) * 2 + 1] / 32768.0f) << "frame " << frame;
    EXPECT_TRUE(m_Audio->musicPlaying());
    m_Audio->stopMusic();
    EXPECT_FALSE(m_Audio->musicPlaying());
    EXPECT_EQ(soundingFrames(mix(1024)), 0u);
}

TEST_F(AudioMix, NewMusicReplacesTheOldWithoutAGapAndPauseHoldsThePlace)
{
    // FLAC is lossless, so the decoded music can be checked against these very samples. The two
    // pieces differ in frequency, so leftovers of the first would show in the second.
    const std::vector<int16_t> first = tone(48000, 1, 300.0, 0.4);
    const std::vector<int16_t> second = tone(48000, 1, 500.0, 0.4);
    const std::string a = write("first.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, kRate, first);
    const std::string b = write("second.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, kRate, second);
    m_Audio->playMusic(a);
    const std::vector<float> before = mix(2000);
    m_Audio->playMusic(b);
    const std::vector<float> after = mix(2000);
    // Mono music plays in front: both channels alike. The first frame after
    // the switch is the new piece's first.
    const float scale = after[2 * 100] / (second[100] / 32768.0f);
    // The gain for mono music is measured from one sample rather than assumed. This bound matters:
    // with silence the scale would be 0 and the comparisons below would pass on nothing.
    EXPECT_GT(scale, 0.3f);
    for (size_t frame = 0; frame < 2000; ++frame) {
        ASSERT_NEAR(after[frame * 2], scale * second[frame] / 32768.0f, 1e-6f) << "frame " << frame;
        ASSERT_EQ(after[frame * 2], after[frame * 2 + 1]);
    }
    // The piece before the switch must have had the same gain, so replacing music does not change
    // the level.
    EXPECT_NEAR(before[2 * 100], scale * first[100] / 32768.0f, 1e-6f);

    // Paused: silence, and it goes on from where it was.
    m_Audio->pauseMusic();
    EXPECT_FALSE(m_Audio->musicPlaying());
    EXPECT_EQ(soundingFrames(mix(1500)), 0u);
    m_Audio->resumeMusic();
    EXPECT_TRUE(m_Audio->musicPlaying());
    const std::vector<float> resumed = mix(1000);
    // 2000 frames of the second piece were heard before the pause, so it resumes at sample 2000;
    // the 1500 silent frames must not have used any of it up.
    for (size_t frame = 0; frame < 1000; ++frame)
        ASSERT_NEAR(resumed[frame * 2], scale * second[2000 + frame] / 32768.0f, 1e-6f) << "frame " << frame;
}

TEST_F(AudioMix, MusicCutShortPlaysWhatDecodesAndSaysSoOnce)
{
    const std::string whole = write("long.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, kRate, tone(96000, 1, 300, 0.4));
    std::vector<unsigned char> bytes = readBytes(whole);
    bytes.resize(bytes.size() / 2);
    const std::string cut = writeBytes("cut.flac", bytes);
    // Capturing starts before playMusic because the message may come when the file is opened or
    // when the stream reaches the cut.
    CaptureStderr();
    m_Audio->playMusic(cut, 1.0, true);
    size_t sounding = 0;
    // 150 steps are 153600 frames. More than 100 sounding steps means over 102400 frames, longer
    // than even the whole 96000-frame piece, so the part that decodes must have been repeated.
    for (int i = 0; i < 150; ++i)
        sounding += soundingFrames(mix(1024)) > 0;
    const std::string said = GetCapturedStderr();
    EXPECT_GT(sounding, 100u); // looped what there is
    EXPECT_TRUE(m_Audio->musicPlaying());
    EXPECT_EQ(said.find("[Audio] Music \"" + cut + "\": "), 0u) << said;
    // One line in total, although the looping stream meets the damaged end more than once.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(AudioMix, ShutdownInEveryStateLeavesHandlesHarmless)
{
    const auto sound = load("end.wav", tone(4800, 1, 440, 0.5), 1);
    Voice loop = sound->play(1.0, 1.0, 0.0, true);
    Voice once = sound->play();
    // Music and a loaded sound use the same file here. At shutdown there are then a looping voice,
    // a one-shot that is not finished (4800 frames, 960 mixed) and paused music.
    m_Audio->playMusic(path("end.wav"));
    mix(480);
    m_Audio->pauseMusic();
    mix(480);
    m_Audio->shutdown();
    m_Audio->shutdown(); // twice is harmless

    EXPECT_FALSE(loop.playing());
    EXPECT_FALSE(once.playing());
    EXPECT_FALSE(m_Audio->musicPlaying());
    loop.stop();
    loop.setPitch(2.0);
    // After shutdown, playing sounds or music is a quiet no-op rather than an error, and mixing
    // gives silence.
    EXPECT_FALSE(sound->play().playing());
    m_Audio->resumeMusic();
    m_Audio->playMusic(path("end.wav"));
    EXPECT_FALSE(m_Audio->musicPlaying());
    EXPECT_EQ(soundingFrames(mix(480)), 0u);
    // Still read, so that a bad file still says why; kept nowhere.
    EXPECT_THROW(m_Audio->loadSound(path("gone.wav")), std::runtime_error);
    EXPECT_FALSE(m_Audio->loadSound(path("end.wav"))->play().playing());
    // Another Audio may open now; only one at a time.
    Audio next(Audio::Output::Manual);
    // `next` opens although m_Audio still exists, so it is shutdown() that frees the single place,
    // not destruction. While `next` is open, a further Audio is refused.
    EXPECT_THROW(Audio(Audio::Output::Manual), std::runtime_error);
}

} // namespace
