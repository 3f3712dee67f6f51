// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: image decoding (implementation)
// ---------------------------------------------------------------------------
#include "ImageDecode.h"

// The one translation unit of the engine that compiles stb_image.
#define STB_IMAGE_IMPLEMENTATION
// A few hundred bytes of GIF or HDR header can claim a picture of 2^24 x 2^24
// pixels, and the decoder allocates (and clears) its buffers before it reads
// a pixel: gigabytes for nothing. No side larger than 16384, the largest
// texture most OpenGL implementations take (llvmpipe's limit too): such a
// picture could not be uploaded anyway, and it is refused like any other
// file that cannot be decoded.
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

namespace {

DecodedImage failed(std::string why)
{
    DecodedImage image;
    image.error = std::move(why);
    return image;
}

// stb_image's own reasons are terse ("bad zlib header"); the two that a user
// can act on get words of their own.
std::string decoderFailure()
{
    // The reason for an unknown PNG chunk starts with the chunk's type, bytes
    // of the file: empty when the first is 0 (a file cut short), and not
    // always printable.
    const char* reason = stbi_failure_reason();
    std::string why = reason ? reason : "";
    if (why.empty())
        return "corrupt or unsupported picture";
    for (char& c : why)
        if (c < ' ' || c > '~')
            c = '?';
    if (why == "unknown image type")
        return "not a picture this engine decodes (PNG, JPEG, BMP, GIF, TGA, PSD, HDR, PIC or PNM)";
    if (why == "too large")
        return "too large to decode (at most " + std::to_string(STBI_MAX_DIMENSIONS) + " pixels a side)";
    return "corrupt or unsupported picture (decoder: " + why + ")";
}

DecodedImage finish(unsigned char* pixels, int width, int height, int channels)
{
    // The decoder may touch its outputs before it fails; only a decoded
    // image carries them. stb_image also "succeeds" on some headers that
    // give a side of 0 (a PNM without a height, say): no pixels, so that is
    // a failure too.
    if (!pixels)
        return failed(decoderFailure());
    if (width <= 0 || height <= 0) {
        stbi_image_free(pixels);
        return failed("the picture has no pixels (a side of 0)");
    }
    DecodedImage image;
    image.pixels = pixels;
    image.width = width;
    image.height = height;
    image.channels = channels;
    return image;
}

// The stb_image of Debian 12 (2.27) builds a JPEG Huffman table from the
// 16 code counts of a DHT segment without checking that they add up to at
// most 256 symbols, and writes past the table when they do not (a heap
// overflow a crafted file triggers). Such a table is invalid JPEG, so a file
// that has one is refused here before the decoder sees it. The walk follows
// the decoder's own reading: segments in order, the bytes of entropy-coded
// data skipped up to the next marker, a table read on past its segment as
// the decoder would, and 0 for bytes past the end.
bool jpegHuffmanTablesFit(const unsigned char* bytes, std::size_t size)
{
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return true; // not a JPEG
    const auto byteAt = [&](std::size_t at) -> unsigned { return at < size ? bytes[at] : 0u; };
    std::size_t pos = 2;
    while (pos + 1 < size) {
        if (bytes[pos] != 0xFF) { // entropy-coded data or stray bytes
            ++pos;
            continue;
        }
        const unsigned marker = bytes[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        // Markers without a length: stuffed zero, TEM, restarts, SOI, EOI.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            pos += 2;
            continue;
        }
        const std::size_t length = (byteAt(pos + 2) << 8) | byteAt(pos + 3);
        std::size_t next = pos + 2 + length;
        if (marker == 0xC4) {
            // Tables one after the other while the segment's length lasts.
            long remaining = static_cast<long>(length) - 2;
            std::size_t at = pos + 4;
            while (remaining > 0) {
                unsigned symbols = 0;
                for (std::size_t i = 1; i <= 16; ++i)
                    symbols += byteAt(at + i);
                if (symbols > 256)
                    return false;
                at += 17 + symbols;
                remaining -= 17 + static_cast<long>(symbols);
            }
            next = at;
        }
        if (length < 2 || next >= size)
            return true; // the decoder stops here on its own
        pos = next;
    }
    return true;
}

// The same decoder reads the width, height and maximum value of a binary
// grey or colour map (P5, P6) into an int without a bound, which overflows
// on a long run of digits. None of them may exceed 65535 for a picture the
// decoder takes (sides stop at STBI_MAX_DIMENSIONS, the maximum value at
// 65535), so a header with a larger number is refused here. The header is
// read as the decoder reads it: blanks and "#" comments between numbers.
bool pnmHeaderNumbersFit(const unsigned char* bytes, std::size_t size)
{
    if (size < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
        return true; // not a binary grey or colour map
    const auto isBlank = [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    std::size_t pos = 2;
    for (int number = 0; number < 3; ++number) {
        for (;;) {
            while (pos < size && isBlank(bytes[pos]))
                ++pos;
            if (pos >= size || bytes[pos] != '#')
                break;
            while (pos < size && bytes[pos] != '\n' && bytes[pos] != '\r')
                ++pos;
        }
        unsigned long value = 0;
        while (pos < size && bytes[pos] >= '0' && bytes[pos] <= '9') {
            value = value * 10 + (bytes[pos] - '0');
            if (value > 65535)
                return false;
            ++pos;
        }
    }
    return true;
}

} // namespace

DecodedImage::DecodedImage(DecodedImage&& other) noexcept
    : pixels(std::exchange(other.pixels, nullptr)),
      width(other.width),
      height(other.height),
      channels(other.channels),
      error(std::move(other.error))
{
}

DecodedImage& DecodedImage::operator=(DecodedImage&& other) noexcept
{
    if (this != &other) {
        reset();
        pixels = std::exchange(other.pixels, nullptr);
        width = other.width;
        height = other.height;
        channels = other.channels;
        error = std::move(other.error);
    }
    return *this;
}

void DecodedImage::reset()
{
    if (pixels) {
        stbi_image_free(pixels);
        pixels = nullptr;
    }
}

DecodedImage decodeImage(const unsigned char* bytes, std::size_t size)
{
    // The flag is process-wide; set it every time so that nobody else's
    // setting can leak into our decode. Row 0 then is the picture's bottom.
    stbi_set_flip_vertically_on_load(1);
    if (!bytes || size == 0)
        return failed("the file is empty");
    // stb_image takes an int length; no image of ours comes near 2 GiB.
    if (size > static_cast<std::size_t>(INT_MAX))
        return failed("too large to decode (over 2 GiB)");
    if (!jpegHuffmanTablesFit(bytes, size))
        return failed("corrupt JPEG (a Huffman table of more than 256 symbols)");
    if (!pnmHeaderNumbersFit(bytes, size))
        return failed("corrupt PNM header (a number over 65535)");
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    return finish(pixels, width, height, channels);
}

DecodedImage decodeImageFile(const std::string& path)
{
    // A NUL byte would cut the name short and open some other file.
    if (path.find('\0') != std::string::npos)
        return failed("the path contains a NUL byte");
    // Only regular files: a folder opens as a stream whose reads fail, and a
    // device or a pipe may never end.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return failed("no such file");
    if (error)
        return failed("cannot be opened (" + error.message() + ")");
    if (!std::filesystem::is_regular_file(status))
        return failed("not a regular file");

    // Read whole, so that every file passes the same checks as memory.
    // stdio rather than a stream: it says why an open failed (errno).
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return failed(std::string("cannot be opened (") + std::strerror(errno) + ")");
    std::vector<unsigned char> bytes;
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.empty() ? 65536 : bytes.size() * 2);
        const std::size_t got = std::fread(bytes.data() + used, 1, bytes.size() - used, file);
        if (got == 0)
            break;
        used += got;
    }
    bytes.resize(used);
    const bool readFailed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (readFailed)
        return failed(std::string("cannot be read (") + std::strerror(readError) + ")");
    return decodeImage(bytes.data(), bytes.size());
}

} // namespace velmora
