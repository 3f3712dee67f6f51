// Fuzz target: image decoding as Texture::load does it (stb_image into
// flipped 8-bit RGBA), on any bytes. A failure must give a reason; a decoded
// image must have a positive size and all of its width * height * 4 bytes
// readable (touched here, so that AddressSanitizer sees a short buffer).
#include "GL-Core/ImageDecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velmora::DecodedImage image = velmora::decodeImage(data, size);
    if (!image.pixels) {
        // A failure always says why (the texture's report names the reason).
        if (image.width != 0 || image.height != 0 || image.channels != 0 || image.error.empty())
            std::abort();
        return 0;
    }
    if (!image.error.empty() || image.width <= 0 || image.height <= 0 || image.channels < 1 || image.channels > 4)
        std::abort();
    const size_t bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; i += 61)
        sum += image.pixels[i];
    sum += image.pixels[bytes - 1];
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
