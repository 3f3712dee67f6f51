// ---------------------------------------------------------------------------
// Velmora :: Types :: draw data
//
// What a scene keeps of each sprite and hands the renderer every frame. A
// sprite is one record; records of one batch key (z_index, shader, texture)
// live in chunks of ascending ids, and a batch is its chunks in order, so
// the renderer walks memory front to back in drawing order. A chunk also
// keeps the box around its sprites, so a whole chunk off screen is passed
// over without looking at its sprites.
// ---------------------------------------------------------------------------
#pragma once

#include "Types/Vec2.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

namespace velmora {

using ShaderHandle = uint32_t;
using TextureHandle = uint32_t;

struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

struct Transform {
    types::Vec2 pos;                 // centre, world units, y up
    float rot = 0.0f;                // degrees, counter-clockwise
    types::Vec2 scale{1.0f, 1.0f};   // multiplies the mesh half extents
};

// The cosine and sine of a rotation in degrees, taken once per change.
struct Turn {
    float cosA = 1.0f;
    float sinA = 0.0f;

    static Turn of(float degrees)
    {
        // Single-precision pi / 180, as every rotation in the engine uses it.
        constexpr float kDegToRad = 0.0174532924f;
        const float angle = degrees * kDegToRad;
        return Turn{std::cos(angle), std::sin(angle)};
    }
};

// The rectangle of its texture a sprite shows, as texture coordinates of
// its left, bottom, right and top edges (left > right, or bottom > top,
// mirrors it). The whole image by default.
struct UvRect {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

enum class MeshShape : uint32_t { Quad = 0, Triangle = 1, Custom = 2 };

// Batches draw in key order: z_index, then shader, then texture. Texture 0
// (the empty texture) means the batch is drawn untextured.
struct BatchKey {
    TextureHandle texture = 0;
    ShaderHandle shader = 0;
    int32_t z_index = 0;

    bool operator<(const BatchKey& other) const
    {
        return std::tie(z_index, shader, texture) < std::tie(other.z_index, other.shader, other.texture);
    }
    bool operator==(const BatchKey& other) const
    {
        return z_index == other.z_index && shader == other.shader && texture == other.texture;
    }
    bool operator!=(const BatchKey& other) const { return !(*this == other); }
};

// Everything drawing needs of one sprite, in 80 bytes. Its batch key is its
// batch's.
struct Sprite {
    Transform transform;
    Turn turn;                           // of transform.rot
    types::Vec2 size;                    // the mesh's half extents
    Color color;
    UvRect uv;                           // the part of the texture shown
    uint32_t id = 0;
    uint16_t slot = 0;                   // texture unit, when the batch has a texture
    bool alive = true;                   // false from kill until its chunk is compacted
    MeshShape shape = MeshShape::Quad;   // a quad, or a mesh kept by the mesh manager under the id
};

// An axis-aligned box as its extremes; empty when min > max.
static_assert(sizeof(Sprite) == 80, "a sprite record is 64 bytes plus its texture rectangle");

struct Bounds {
    float minX = std::numeric_limits<float>::infinity();
    float minY = std::numeric_limits<float>::infinity();
    float maxX = -std::numeric_limits<float>::infinity();
    float maxY = -std::numeric_limits<float>::infinity();
};

struct SpriteBatch;

// Up to kMaxSprites records of one batch, ids ascending, killed ones left as
// tombstones until the chunk is compacted.
struct SpriteChunk {
    static constexpr std::size_t kMaxSprites = 256;

    std::vector<Sprite> sprites;
    uint32_t live = 0;
    SpriteBatch* batch = nullptr; // the batch this chunk belongs to
    // The box around every live sprite's rotated, scaled box, while
    // boundsKnown: any move, turn or resize of one of them, or a new one,
    // makes it unknown until the renderer walks the chunk again.
    Bounds bounds;
    bool boundsKnown = false;
};

// All the sprites drawn with one key: its chunks, in ascending id order.
struct SpriteBatch {
    BatchKey key;
    std::vector<uint32_t> chunks;  // indices into the scene's chunk pool
    uint32_t records = 0;          // sprites in the chunks, tombstones included
    uint32_t nonQuads = 0;         // live sprites whose mesh is not a quad
};

// What the renderer reads of a scene: the batches in drawing order and the
// chunks they index into. The renderer writes only the chunks' bounds.
struct SpriteBatches {
    const SpriteBatch* const* batches = nullptr;
    std::size_t count = 0;
    SpriteChunk* chunks = nullptr;

    const SpriteBatch* const* begin() const { return batches; }
    const SpriteBatch* const* end() const { return batches + count; }
    std::size_t size() const { return count; }
    const SpriteBatch& operator[](std::size_t i) const { return *batches[i]; }
};

// The part of the world on screen, as the culling test sees it: touching
// an edge counts as inside.
struct ViewBox {
    float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
};

} // namespace velmora
