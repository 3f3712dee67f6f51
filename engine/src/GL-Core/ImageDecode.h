// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: image decoding
//
// The CPU half of Texture::load: stb_image decodes a file or a block of
// memory into 8-bit RGBA, flipped so that row 0 is the picture's bottom row.
// No OpenGL here, so the decoder can be exercised without a context (the
// fuzz target tests/fuzz/fuzz_image_decode.cpp links only this).
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// Owns the decoded pixels (null when decoding failed) until destroyed or
// reset; move-only. A failed decode says why in `error`.
class DecodedImage {
public:
    DecodedImage() = default;
    ~DecodedImage() { reset(); }
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;
    DecodedImage(DecodedImage&& other) noexcept;
    DecodedImage& operator=(DecodedImage&& other) noexcept;

    // Frees the pixels; the size fields stay.
    void reset();

    unsigned char* pixels = nullptr; // width * height * 4 bytes
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0; // the source's own channel count
    // Why there are no pixels, in a few words ("no such file", "not a regular
    // file", the decoder's reason...); empty when decoding worked.
    std::string error;
};

// From memory; fails (null pixels, zero sizes, an error) on data stb_image
// cannot decode.
DecodedImage decodeImage(const unsigned char* bytes, std::size_t size);
// From a file; fails the same way when it cannot be opened or decoded.
DecodedImage decodeImageFile(const std::string& path);

} // namespace velmora
