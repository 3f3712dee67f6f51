// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: MeshManager
//
// The meshes of sprites whose shape is not the unit quad, each under its
// object's id (the MeshHandle): the description handed in at spawn and the
// mesh built from it. A quad needs no entry: its corners follow from its
// half extents, which the sprite record keeps.
// ---------------------------------------------------------------------------
#pragma once

#include "Types/DrawData.h"
#include "Types/Vec2.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace velmora {

using MeshHandle = uint32_t;

struct AttributeDesc {
    uint8_t type = 0; // 0: 32-bit float, the only kind in use
    uint32_t count = 0;

    bool operator==(const AttributeDesc& other) const { return type == other.type && count == other.count; }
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
    // Throws for a shape the engine cannot draw (Custom); the asset stays.
    void buildMesh(MeshHandle handle);
    const MeshAsset& getAsset(MeshHandle handle) const;
    const Mesh& getMesh(MeshHandle handle) const;
    bool contains(MeshHandle handle) const { return m_Assets.count(handle) != 0; }
    // Forgets the asset and mesh of a handle (an object that died).
    void remove(MeshHandle handle) noexcept;
    void clear();

    std::size_t size() const { return m_Assets.size(); }

private:
    std::unordered_map<MeshHandle, MeshAsset> m_Assets;
    std::unordered_map<MeshHandle, Mesh> m_Meshes;
};

} // namespace velmora
