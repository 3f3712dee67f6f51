// ---------------------------------------------------------------------------
// Velmora :: World :: per-object records
//
// A scene keeps one registry per component, keyed by object id; these are
// the component records and the draw list the scene hands the renderer.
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

struct Renderable {
    MeshHandle mesh = 0;
    MaterialHandle material = 0;
    int32_t z_index = 0;
};

struct RenderItem {
    uint32_t id = 0;
    MeshHandle mesh = 0;
    MaterialHandle material = 0;
    int32_t z_index = 0;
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
};

struct RenderBatch {
    BatchKey key;
    std::vector<RenderItem> items;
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
