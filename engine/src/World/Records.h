// ---------------------------------------------------------------------------
// Velmora :: World :: per-object records
//
// The component records of a sprite and the draw list a scene hands the
// renderer. A scene keeps its sprites in one dense array in drawing order, so
// a batch is a run of that array and the renderer walks memory front to back.
// ---------------------------------------------------------------------------
#pragma once

#include "Intermediate/MaterialManager.h"
#include "Intermediate/MeshManager.h"
#include "Types/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

namespace velmora {

struct Transform {
    types::Vec2 pos;                 // centre, world units, y up
    float rot = 0.0f;                // degrees, counter-clockwise
    types::Vec2 scale{1.0f, 1.0f};   // multiplies the mesh half extents
};

struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// Batches draw in key order: z_index, then shader, then texture.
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

// The cosine and sine of a rotation in degrees, taken once per change.
struct Turn {
    float cosA = 1.0f;
    float sinA = 0.0f;

    static Turn of(float degrees);
};

// Everything the renderer reads of one object each frame, in one record.
// The object's mesh and material handles equal its id.
struct Sprite {
    Transform transform;
    Turn turn;          // of transform.rot
    types::Vec2 size;   // the mesh's half extents
    Color color;
    BatchKey key;       // resolved from the material at spawn and use_texture
    uint32_t id = 0;
    uint32_t slot = 0;  // the scene's handle slot pointing back here
    MeshShape shape = MeshShape::Quad;
    bool alive = true;  // false from kill until the scene compacts its array
};

// One draw call's worth: sprites [first, first + count) of the scene's array,
// all sharing one key.
struct RenderBatch {
    BatchKey key;
    uint32_t first = 0;
    uint32_t count = 0;
};

// A view of the batches a scene built for this frame; the storage behind it
// belongs to the scene and is reused from frame to frame.
struct BatchList {
    const RenderBatch* first = nullptr;
    std::size_t count = 0;

    const RenderBatch* begin() const { return first; }
    const RenderBatch* end() const { return first + count; }
    std::size_t size() const { return count; }
    const RenderBatch& operator[](std::size_t i) const { return first[i]; }
};

} // namespace velmora
