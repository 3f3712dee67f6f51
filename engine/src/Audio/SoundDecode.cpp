// ---------------------------------------------------------------------------
// Velmora :: Audio :: sound decoding (implementation)
// ---------------------------------------------------------------------------
#include "SoundDecode.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

namespace velmora::audio {

namespace {

// Turns sound files into 16-bit samples through libsndfile, either whole in memory or piece by
// piece as a stream. For a file, both ways first check the path, read bytes with stdio and compare
// the sample size in the header with the real size. decodeSoundFile() then hands the bytes to
// decodeSound(), while SoundStream::open() lets libsndfile open the path and read() decodes on
// request. Both check the layout before using it and convert floats in chunks. Failures are
// returned as text: in DecodedSound::error, in open()'s error argument, or in m_Failure while
// streaming.
constexpr sf_count_t kChunkFrames = 4096;
// How much of a file's start the header check of a stream reads.
constexpr std::size_t kHeadBytes = 64 * 1024;

SNDFILE* asFile(void* file) { return static_cast<SNDFILE*>(file); }

// libsndfile's words, printable; they are quoted in messages.
std::string decoderWords(const char* text)
{
    std::string words = text ? text : "";
    // Bytes above 127 are replaced whether char is signed or not: as negative values they fall
    // below the space, as positive ones they lie above '~'.
    for (char& c : words)
        if (c < ' ' || c > '~')
            c = '?';
    // The words are placed inside parentheses, where a closing full stop would look wrong.
    while (!words.empty() && (words.back() == '.' || words.back() == ' '))
        words.pop_back();
    return words;
}

std::string openFailure(int code)
{
    const std::string words = decoderWords(sf_error_number(code));
    switch (code) {
    case SF_ERR_UNRECOGNISED_FORMAT:
        return "not a sound file this engine decodes (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3 and the other formats "
               "of libsndfile)";
    case SF_ERR_MALFORMED_FILE:
        return "damaged or cut short (decoder: " + words + ")";
    case SF_ERR_UNSUPPORTED_ENCODING:
        return "an encoding this engine does not decode (decoder: " + words + ")";
    default:
        return "cannot be decoded (decoder: " + words + ")";
    }
}

// Empty when the layout can be played. Callers must ask before using the channel count: it sizes
// their buffers, and decodeSound() divides by it.
std::string layoutProblem(const SF_INFO& info)
{
    if (info.channels < 1 || info.channels > kMaxChannels)
        return std::to_string(info.channels) + " channels (only mono and stereo sounds are played)";
    if (info.samplerate < 1 || info.samplerate > kMaxSampleRate)
        return "a sample rate of " + std::to_string(info.samplerate) + " Hz (sounds of 1 Hz to 384 kHz are played)";
    return {};
}

// The frame count a header gives, or -1 where it is only an estimate (MP3
// guesses it from the file's size) or unknown.
int64_t declaredFrames(const SF_INFO& info)
{
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
        return -1;
    // A count of zero or less, or one near the type's maximum, is no real length. The -1 turns off
    // the checks for a short file, which all ask for a declared count above 0.
    if (info.frames <= 0 || info.frames >= std::numeric_limits<sf_count_t>::max() / 2)
        return -1;
    return info.frames;
}

// A decoder that stopped early, or a file that ended before the frames its
// header promised: most often a file cut short (a FLAC decoder then "loses
// sync" in the middle of its last frame).
std::string decodeProblem(bool decoderFailed, const std::string& decoderWords, int64_t decoded, int64_t declared)
{
    // Callers come here only after a decoder error or when fewer frames came than were declared.
    // So without a decoder error the counts are real, as in "cut short (decoded 900 of 1000
    // frames)". With an error and no known length the last message leaves them out, since "of -1
    // frames" would tell nothing.
    const std::string counts = "decoded " + std::to_string(decoded) + " of " + std::to_string(declared) + " frames";
    if (!decoderFailed)
        return "cut short (" + counts + ")";
    if (declared > 0 && decoded < declared)
        return "damaged or cut short (" + counts + "; decoder: " + decoderWords + ")";
    return "corrupt (decoder: " + decoderWords + ")";
}

inline int16_t toSample(float value)
{
    const float scaled = value * 32768.0f;
    // Clipping comes before the cast because 1.0 scales to 32768, one more than int16_t holds; 0.5
    // becomes 16384. NaN fails both comparisons and must be caught before lrintf(), whose result
    // for it is unspecified.
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    if (!(scaled == scaled)) // NaN in a float file
        return 0;
    return static_cast<int16_t>(std::lrintf(scaled));
}

// libsndfile reads every format as floats in -1..1 (16-bit samples divided by
// 32768, so they come back exactly); the conversion clips the rest.
void convert(const float* in, int16_t* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = toSample(in[i]);
}

// libsndfile's view of a block of memory.
struct MemoryFile {
    // Not owned: the block has to stay in place until the SNDFILE reading from it is closed.
    const unsigned char* bytes;
    sf_count_t size;
    // May lie beyond size after a seek; memoryRead() then returns 0.
    sf_count_t position;
};

sf_count_t memoryLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    // Any whence other than SEEK_SET and SEEK_CUR counts from the end.
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->size;
    // A decoder may seek by any amount a hostile header gives.
    if ((offset > 0 && base > std::numeric_limits<sf_count_t>::max() - offset) || base + offset < 0)
        return -1;
    // Set only after the checks, so a refused seek leaves the position where it was.
    file->position = base + offset;
    return file->position;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    // This test also keeps the subtraction below positive when a seek went past the end.
    if (count <= 0 || file->position >= file->size)
        return 0;
    // With 100 bytes, position 90 and a request for 64, the last 10 are given.
    const sf_count_t take = std::min(count, file->size - file->position);
    std::memcpy(out, file->bytes + file->position, static_cast<std::size_t>(take));
    file->position += take;
    return take;
}

// Fills the write entry of SF_VIRTUAL_IO; the sound is opened with SFM_READ, and 0 means nothing
// was written.
sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// A failed decode carries only its reason: samples decoded before the failure are dropped, not
// handed out in part.
DecodedSound failed(std::string why)
{
    DecodedSound sound;
    sound.error = std::move(why);
    return sound;
}

// Where a named file cannot be read: a reason, or empty (with its size).
std::string pathProblem(const std::string& path, uint64_t& size)
{
    // A NUL byte would cut the name short and open some other file.
    if (path.find('\0') != std::string::npos)
        return "the path contains a NUL byte";
    // Only regular files: a folder opens as a stream whose reads fail, and a
    // device or a pipe may never end.
    std::error_code error;
    // status() follows symbolic links, so a link to a regular file is accepted. The overload with
    // an error code reports trouble there instead of throwing.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Tested before the error code, which may be set for a missing file too and would give the
    // less plain message.
    if (status.type() == std::filesystem::file_type::not_found)
        return "no such file";
    if (error)
        return "cannot be opened (" + error.message() + ")";
    if (!std::filesystem::is_regular_file(status))
        return "not a regular file";
    // SoundStream::open() needs this size because it reads only the head of the file;
    // decodeSoundFile() goes by the bytes it has read.
    size = std::filesystem::file_size(path, error);
    if (error)
        return "cannot be opened (" + error.message() + ")";
    if (size == 0)
        return "the file is empty";
    return {};
}

// Up to `limit` bytes from the start of a file; a reason when it cannot.
std::string readStart(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes)
{
    // stdio rather than a stream: it says why an open failed (errno).
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::string("cannot be opened (") + std::strerror(errno) + ")";
    bytes.clear();
    std::size_t used = 0;
    while (used < limit) {
        // The buffer starts at 64 KiB and doubles when full, never past the limit, so reading a
        // large file whole takes few reallocations. With kHeadBytes as the limit the first resize
        // is already the last.
        if (used == bytes.size())
            bytes.resize(std::min(limit, bytes.empty() ? std::size_t{65536} : bytes.size() * 2));
        const std::size_t got = std::fread(bytes.data() + used, 1, bytes.size() - used, file);
        if (got == 0)
            break;
        used += got;
    }
    // Cuts off the part of the buffer that was never filled, so that size() is the number of bytes
    // read.
    bytes.resize(used);
    const bool readFailed = std::ferror(file) != 0;
    // Saved before fclose(), which may change errno.
    const int readError = errno;
    std::fclose(file);
    if (readFailed)
        return std::string("cannot be read (") + std::strerror(readError) + ")";
    return {};
}

// The top byte is widened to unsigned before its shift: as a plain int, a value of 128 or more
// shifted by 24 would not fit. Bytes 24 08 00 00 in hex give 0x0824, or 2084; bigEndian32() gets
// the same from 00 00 08 24.
uint32_t littleEndian32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

uint32_t bigEndian32(const unsigned char* p) { return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

std::string promisedMore(uint64_t promised, uint64_t held)
{
    return "cut short (the header promises " + std::to_string(promised) + " bytes of samples, the file holds "
           + std::to_string(held) + ")";
}

} // namespace

// Walks the chunks of a WAV or AIFF header to the one holding the samples and compares its size
// with the file's. An empty result means only that no shortage was found: the format may be
// another one, the length not filled in, or the sample chunk outside the bytes given. headSize may
// be smaller than fileSize, and only bytes within headSize are read.
std::string headerPromisesMore(const unsigned char* head, std::size_t headSize, uint64_t fileSize)
{
    // The comparisons below read the first 12 bytes: an id, a size and the form type.
    if (headSize < 12)
        return {};
    const bool riff = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0
                      && (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (riff && std::memcmp(head + 8, "WAVE", 4) == 0) {
        // RIFX is the variant of RIFF whose numbers are big-endian.
        const bool big = head[3] == 'X';
        // Chunks follow one another, each padded to an even size.
        for (uint64_t at = 12; at + 8 <= headSize;) {
            const uint32_t size = big ? bigEndian32(head + at + 4) : littleEndian32(head + at + 4);
            if (std::memcmp(head + at, "data", 4) == 0) {
                // Writers that do not know the length yet put 0 or all ones.
                if (size == 0 || size == 0xFFFFFFFFu)
                    return {};
                const uint64_t start = at + 8;
                // With the data chunk at 36, start is 44; a size of 1000 in a file of 844 bytes
                // gives 1044 > 844, and the message says 1000 promised and 800 held. The sums are
                // 64-bit, so a size near the 32-bit maximum cannot wrap round and pass.
                if (start + size > fileSize)
                    return promisedMore(size, fileSize > start ? fileSize - start : 0);
                return {};
            }
            // A chunk of 5 bytes moves on by 8 + 5 + 1 = 14. Each step is at least 8, so even
            // chunks of size 0 cannot hold the loop in place.
            at += 8 + uint64_t{size} + (size & 1u);
        }
        return {};
    }
    if (aiff) {
        for (uint64_t at = 12; at + 8 <= headSize;) {
            const uint32_t size = bigEndian32(head + at + 4);
            if (std::memcmp(head + at, "SSND", 4) == 0) {
                // The chunk starts with an offset and a block size.
                if (size <= 8 || size == 0xFFFFFFFFu)
                    return {};
                // The samples begin after the 8-byte chunk header and the 8 bytes of offset and
                // block size. The chunk's size counts the latter 8, so the message takes them off:
                // a size of 1008 promises 1000 bytes of samples.
                const uint64_t start = at + 16;
                if (at + 8 + size > fileSize)
                    return promisedMore(size - 8, fileSize > start ? fileSize - start : 0);
                return {};
            }
            at += 8 + uint64_t{size} + (size & 1u);
        }
    }
    return {};
}

DecodedSound decodeSound(const unsigned char* bytes, std::size_t size, std::size_t maxDecodedBytes)
{
    if (!bytes || size == 0)
        return failed("the file is empty");
    if (size > static_cast<std::size_t>(std::numeric_limits<sf_count_t>::max()))
        return failed("too large to decode");
    // The whole file is in memory here, so its size serves as both the head's and the file's, and
    // a sample chunk is found however far in it starts.
    std::string promised = headerPromisesMore(bytes, size, size);
    if (!promised.empty())
        return failed(std::move(promised));

    // libsndfile keeps using this object through the callbacks, so it must outlive the handle;
    // each return after a successful open closes the handle first.
    MemoryFile memory{bytes, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    // A failed open leaves no handle to ask, so sf_error() is called with null for the library's
    // own last error.
    if (!file)
        return failed(openFailure(sf_error(nullptr)));
    std::string problem = layoutProblem(info);
    if (!problem.empty()) {
        sf_close(file);
        return failed(std::move(problem));
    }

    DecodedSound sound;
    sound.channels = info.channels;
    sound.sampleRate = info.samplerate;
    const std::size_t channels = static_cast<std::size_t>(info.channels);
    // The limit counts samples of all channels together: 1 MiB allows 524288 samples, or 262144
    // stereo frames.
    const std::size_t maxSamples = maxDecodedBytes / sizeof(int16_t);
    const int64_t declared = declaredFrames(info);
    // Room for what the header promises, within reason: a hostile header may
    // promise anything.
    if (declared > 0 && static_cast<uint64_t>(declared) * channels <= std::min<std::size_t>(maxSamples, 1u << 24))
        sound.samples.reserve(static_cast<std::size_t>(declared) * channels);
    std::vector<float> scratch(static_cast<std::size_t>(kChunkFrames) * channels);
    for (;;) {
        const sf_count_t got = sf_readf_float(file, scratch.data(), kChunkFrames);
        // Both the end of the sound and a decoder error stop the loop here; sf_error() tells them
        // apart afterwards.
        if (got <= 0)
            break;
        const std::size_t count = static_cast<std::size_t>(got) * channels;
        // Checked before the resize, so the samples never grow past the limit. The sound is
        // refused as a whole, not cut at the limit.
        if (sound.samples.size() + count > maxSamples) {
            sf_close(file);
            return failed("too long to decode whole (over " + std::to_string(maxDecodedBytes >> 20)
                          + " MiB of samples; play it as music)");
        }
        const std::size_t at = sound.samples.size();
        sound.samples.resize(at + count);
        convert(scratch.data(), sound.samples.data() + at, count);
    }
    // The error code and its words belong to the handle and must be fetched before sf_close()
    // frees it.
    const int decodeError = sf_error(file);
    const std::string decodeWords = decoderWords(sf_strerror(file));
    sf_close(file);
    sound.frames = static_cast<int64_t>(sound.samples.size() / channels);
    // A shortage counts as a failure even when the decoder is content: 30000 frames of a declared
    // 44100 are refused.
    if (decodeError != SF_ERR_NO_ERROR || (declared > 0 && sound.frames < declared))
        return failed(decodeProblem(decodeError != SF_ERR_NO_ERROR, decodeWords, sound.frames, declared));
    // Reached with no frames only when the header gave no usable length; otherwise the check above
    // has already failed the sound.
    if (sound.frames == 0)
        return failed("no samples");
    return sound;
}

DecodedSound decodeSoundFile(const std::string& path, std::size_t maxDecodedBytes)
{
    uint64_t size = 0;
    std::string problem = pathProblem(path, size);
    if (!problem.empty())
        return failed(std::move(problem));
    // Read whole, so that every file passes the same checks as memory.
    std::vector<unsigned char> bytes;
    problem = readStart(path, std::numeric_limits<std::size_t>::max(), bytes);
    if (!problem.empty())
        return failed(std::move(problem));
    return decodeSound(bytes.data(), bytes.size(), maxDecodedBytes);
}

// Returns a stream with error empty, or null with the reason in error. Only the header is judged
// here; damage further in shows up later through read() and failure().
std::unique_ptr<SoundStream> SoundStream::open(const std::string& path, std::string& error)
{
    uint64_t size = 0;
    error = pathProblem(path, size);
    if (!error.empty())
        return nullptr;
    std::vector<unsigned char> head;
    // A sample chunk that starts beyond these first bytes passes unchecked here; read() can still
    // notice the missing frames at the end.
    error = readStart(path, kHeadBytes, head);
    if (!error.empty())
        return nullptr;
    error = headerPromisesMore(head.data(), head.size(), size);
    if (!error.empty())
        return nullptr;

    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = openFailure(sf_error(nullptr));
        return nullptr;
    }
    error = layoutProblem(info);
    // Compares the raw count, not declaredFrames(), whose -1 also covers lengths that are merely
    // unknown or estimated.
    if (error.empty() && info.frames == 0)
        error = "no samples";
    if (!error.empty()) {
        sf_close(file);
        return nullptr;
    }
    std::unique_ptr<SoundStream> stream(new SoundStream());
    // From here the stream owns the handle, and its destructor closes it.
    stream->m_File = file;
    stream->m_Channels = info.channels;
    stream->m_SampleRate = info.samplerate;
    stream->m_DeclaredFrames = declaredFrames(info);
    return stream;
}

SoundStream::~SoundStream()
{
    if (m_File)
        sf_close(asFile(m_File));
}

// Fills out with interleaved samples and returns the number of frames. Fewer than asked for means
// the end of the file or a decoder failure; frames decoded before a failure are still returned,
// and failure() holds the reason.
int64_t SoundStream::read(int16_t* out, int64_t frames)
{
    const std::size_t channels = static_cast<std::size_t>(m_Channels);
    int64_t done = 0;
    while (done < frames) {
        // Decoding in steps of at most kChunkFrames keeps the float scratch small however many
        // frames are asked for.
        const sf_count_t want = std::min<sf_count_t>(kChunkFrames, frames - done);
        m_Scratch.resize(static_cast<std::size_t>(want) * channels);
        const sf_count_t got = sf_readf_float(asFile(m_File), m_Scratch.data(), want);
        if (got <= 0)
            break;
        convert(m_Scratch.data(), out + done * static_cast<int64_t>(channels), static_cast<std::size_t>(got) * channels);
        done += got;
        m_FramesThisPass += got;
        if (got < want)
            break;
    }
    // The first problem found is kept; later short reads do not replace it.
    if (done < frames && m_Failure.empty()) {
        const bool decoderFailed = sf_error(asFile(m_File)) != SF_ERR_NO_ERROR;
        if (decoderFailed || (m_DeclaredFrames > 0 && m_FramesThisPass < m_DeclaredFrames))
            m_Failure = decodeProblem(decoderFailed, decoderWords(sf_strerror(asFile(m_File))), m_FramesThisPass,
                                      m_DeclaredFrames);
    }
    return done;
}

bool SoundStream::rewind()
{
    // The count is compared with the header once per pass. Without the reset, a second pass of a
    // 1000-frame file that broke off at 500 would count 1500 and seem complete.
    m_FramesThisPass = 0;
    // sf_seek() returns the new position, so 0 is success; a failed seek gives -1.
    if (sf_seek(asFile(m_File), 0, SEEK_SET) == 0)
        return true;
    if (m_Failure.empty())
        m_Failure = "cannot go back to its start (decoder: " + decoderWords(sf_strerror(asFile(m_File))) + ")";
    return false;
}

} // namespace velmora::audio
