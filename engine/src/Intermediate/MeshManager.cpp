// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: MeshManager (implementation)
// ---------------------------------------------------------------------------
#include "MeshManager.h"

#include <stdexcept>

namespace velmora {

namespace {

// Unit shapes as (x, y, u, v); the quad runs counter-clockwise from the
// bottom-left corner.
const std::vector<MeshVertex> kUnitQuad = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
const std::vector<MeshVertex> kUnitTriangle = {{0, 1, 0.5f, 1}, {-1, -1, 0, 0}, {1, -1, 1, 0}};

[[noreturn]] void throwMissingAsset()
{
    throw std::runtime_error("[Mesh Manager](asset) Invalid MeshHandle provided.");
}

} // namespace

MeshAsset makeQuadAsset(float hx, float hy)
{
    MeshAsset asset;
    asset.size = {hx, hy};
    asset.layout = {{0, 2}, {0, 2}, {0, 4}};
    asset.indices = {0, 1, 2, 2, 3, 0};
    asset.shape = MeshShape::Quad;
    return asset;
}

uint32_t MeshManager::acquireGeometry(const std::vector<AttributeDesc>& layout, const std::vector<uint32_t>& indices)
{
    // Games use one or two distinct lists: a short scan finds them.
    for (uint32_t i = 0; i < m_Geometries.size(); ++i) {
        Geometry& geometry = m_Geometries[i];
        if (geometry.users > 0 && geometry.layout == layout && geometry.indices == indices) {
            ++geometry.users;
            return i;
        }
    }
    uint32_t index;
    if (!m_FreeGeometries.empty()) {
        index = m_FreeGeometries.back();
        m_FreeGeometries.pop_back();
    } else {
        index = static_cast<uint32_t>(m_Geometries.size());
        m_Geometries.emplace_back();
    }
    m_Geometries[index] = Geometry{layout, indices, 1};
    return index;
}

void MeshManager::releaseGeometry(uint32_t geometry)
{
    Geometry& entry = m_Geometries[geometry];
    if (--entry.users == 0) {
        entry = Geometry{};
        m_FreeGeometries.push_back(geometry);
    }
}

void MeshManager::releaseEntry(const Entry& entry)
{
    releaseGeometry(entry.asset.geometry);
    if (entry.built)
        releaseGeometry(entry.mesh.geometry);
}

MeshHandle MeshManager::registerAsset(const MeshAsset& asset, uint32_t id)
{
    const uint32_t geometry = acquireGeometry(asset.layout, asset.indices);
    const Shape shape{asset.size, asset.shape, geometry};
    const auto [found, inserted] = m_Entries.try_emplace(id, Entry{shape, Shape{}, false});
    if (!inserted) {
        // Replaces the asset; a mesh built earlier stays until rebuilt.
        releaseGeometry(found->second.asset.geometry);
        found->second.asset = shape;
    }
    return id;
}

void MeshManager::buildMesh(MeshHandle handle)
{
    const auto found = m_Entries.find(handle);
    if (found == m_Entries.end())
        throwMissingAsset();
    Entry& entry = found->second;
    if (entry.asset.shape != MeshShape::Quad && entry.asset.shape != MeshShape::Triangle)
        throw std::runtime_error("[INFO](MeshManager): Custom geometries are not supported yet.");
    acquireGeometry(entry.asset.geometry);
    if (entry.built)
        releaseGeometry(entry.mesh.geometry);
    entry.mesh = entry.asset;
    entry.built = true;
}

MeshAsset MeshManager::getAsset(MeshHandle handle) const
{
    const auto found = m_Entries.find(handle);
    if (found == m_Entries.end())
        throwMissingAsset();
    const Shape& shape = found->second.asset;
    const Geometry& geometry = m_Geometries[shape.geometry];
    return MeshAsset{shape.size, geometry.layout, geometry.indices, shape.shape};
}

Mesh MeshManager::getMesh(MeshHandle handle) const
{
    const auto found = m_Entries.find(handle);
    if (found == m_Entries.end() || !found->second.built)
        throw std::runtime_error("[Mesh Manager](mesh) Invalid MeshHandle provided.");
    const Shape& shape = found->second.mesh;
    const Geometry& geometry = m_Geometries[shape.geometry];
    Mesh mesh;
    mesh.vertices = shape.shape == MeshShape::Quad ? kUnitQuad : kUnitTriangle;
    for (MeshVertex& vertex : mesh.vertices) {
        vertex.x *= shape.size.x;
        vertex.y *= shape.size.y;
    }
    mesh.layout = geometry.layout;
    mesh.indices = geometry.indices;
    return mesh;
}

void MeshManager::remove(MeshHandle handle)
{
    const auto found = m_Entries.find(handle);
    if (found == m_Entries.end())
        return;
    releaseEntry(found->second);
    m_Entries.erase(found);
}

void MeshManager::clear()
{
    std::unordered_map<MeshHandle, Entry>().swap(m_Entries);
    std::vector<Geometry>().swap(m_Geometries);
    std::vector<uint32_t>().swap(m_FreeGeometries);
}

} // namespace velmora
