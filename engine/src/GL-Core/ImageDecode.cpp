// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: image decoding (implementation)
// ---------------------------------------------------------------------------
#include "ImageDecode.h"

// The one translation unit of the engine that compiles stb_image.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <climits>
#include <utility>

namespace velmora {

namespace {

DecodedImage finish(unsigned char* pixels, int width, int height, int channels)
{
    // The decoder may touch its outputs before it fails; only a decoded
    // image carries them. stb_image also "succeeds" on some headers that
    // give a side of 0 (a PNM without a height, say): no pixels, so that is
    // a failure too.
    DecodedImage image;
    if (!pixels)
        return image;
    if (width <= 0 || height <= 0) {
        stbi_image_free(pixels);
        return image;
    }
    image.pixels = pixels;
    image.width = width;
    image.height = height;
    image.channels = channels;
    return image;
}

} // namespace

DecodedImage::DecodedImage(DecodedImage&& other) noexcept
    : pixels(std::exchange(other.pixels, nullptr)),
      width(other.width),
      height(other.height),
      channels(other.channels)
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
    // stb_image takes an int length; no image of ours comes near 2 GiB.
    if (!bytes || size == 0 || size > static_cast<std::size_t>(INT_MAX))
        return DecodedImage();
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    return finish(pixels, width, height, channels);
}

DecodedImage decodeImageFile(const std::string& path)
{
    stbi_set_flip_vertically_on_load(1);
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    return finish(pixels, width, height, channels);
}

} // namespace velmora
