// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: MeshManager
//
// Per object: the mesh description handed in at spawn and the mesh built
// from it, both under the object's id (the MeshHandle).
// ---------------------------------------------------------------------------
#pragma once

#include "Types/Vec2.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace velmora {

using MeshHandle = uint32_t;

enum class MeshShape : uint32_t { Quad = 0, Triangle = 1, Custom = 2 };

struct AttributeDesc {
    uint8_t type = 0; // 0: 32-bit float, the only kind in use
    uint32_t count = 0;
};

struct MeshAsset {
    types::Vec2 size;                  // half extents in world units
    std::vector<AttributeDesc> layout; // carried along; the renderer has its own
    std::vector<uint32_t> indices;     // three per triangle
    MeshShape shape = MeshShape::Quad;
};

// The description of a sprite: a quad of half extents (hx, hy) with position,
// texture coordinate and colour attributes.
MeshAsset makeQuadAsset(float hx, float hy);

struct MeshVertex {
    float x, y, u, v;
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<AttributeDesc> layout;
    std::vector<uint32_t> indices;
};

class MeshManager {
public:
    MeshHandle registerAsset(const MeshAsset& asset, uint32_t id);
    void buildMesh(MeshHandle handle);
    const MeshAsset& getAsset(MeshHandle handle) const;
    const Mesh& getMesh(MeshHandle handle) const;
    void clear();

private:
    std::unordered_map<MeshHandle, Mesh> m_Meshes;
    std::unordered_map<MeshHandle, std::unique_ptr<MeshAsset>> m_Assets;
};

} // namespace velmora
