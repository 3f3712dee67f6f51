// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: MeshManager
//
// Per object: the mesh description handed in at spawn and the mesh built
// from it, both under the object's id (the MeshHandle).
//
// Storage is compact because there is one entry per live sprite: an entry
// keeps the size and shape, and refers to its layout and index list in a
// small pool of distinct lists (every sprite shares the same two). Assets
// and meshes are handed out as values rebuilt from that.
// ---------------------------------------------------------------------------
#pragma once

#include "Types/Vec2.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace velmora {

using MeshHandle = uint32_t;

enum class MeshShape : uint32_t { Quad = 0, Triangle = 1, Custom = 2 };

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
    void buildMesh(MeshHandle handle);
    MeshAsset getAsset(MeshHandle handle) const;
    Mesh getMesh(MeshHandle handle) const;
    bool contains(MeshHandle handle) const { return m_Entries.count(handle) != 0; }
    // Forgets the asset and mesh of a handle (an object that died).
    void remove(MeshHandle handle);
    void clear();

    // How many distinct layout and index lists are held (tests, leaks).
    std::size_t getGeometryCount() const { return m_Geometries.size() - m_FreeGeometries.size(); }

private:
    struct Geometry {
        std::vector<AttributeDesc> layout;
        std::vector<uint32_t> indices;
        uint32_t users = 0;
    };
    struct Shape {
        types::Vec2 size;
        MeshShape shape = MeshShape::Quad;
        uint32_t geometry = 0;
    };
    struct Entry {
        Shape asset;
        Shape mesh;
        bool built = false;
    };

    uint32_t acquireGeometry(const std::vector<AttributeDesc>& layout, const std::vector<uint32_t>& indices);
    void acquireGeometry(uint32_t geometry) { ++m_Geometries[geometry].users; }
    void releaseGeometry(uint32_t geometry);
    void releaseEntry(const Entry& entry);

    std::unordered_map<MeshHandle, Entry> m_Entries;
    std::vector<Geometry> m_Geometries;
    std::vector<uint32_t> m_FreeGeometries;
};

} // namespace velmora
