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

// hx and hy are half extents, since buildMesh multiplies unit corners at -1 and 1 by them: (2, 1)
// gives a quad 4 wide and 2 high, centred on the origin.
MeshAsset makeQuadAsset(float hx, float hy)
{
    MeshAsset asset;
    asset.size = {hx, hy};
    asset.layout = {{0, 2}, {0, 2}, {0, 4}};
    // Two triangles share the diagonal from corner 0 to corner 2, and both keep the quad's
    // counter-clockwise order.
    asset.indices = {0, 1, 2, 2, 3, 0};
    asset.shape = MeshShape::Quad;
    return asset;
}

// An id already in use has its asset replaced, but a mesh built from the old one stays until
// buildMesh runs again.
MeshHandle MeshManager::registerAsset(const MeshAsset& asset, uint32_t id)
{
    m_Assets[id] = asset;
    return id;
}

void MeshManager::buildMesh(MeshHandle handle)
{
    const auto found = m_Assets.find(handle);
    if (found == m_Assets.end())
        throwMissingAsset();
    const MeshAsset& asset = found->second;
    if (asset.shape != MeshShape::Quad && asset.shape != MeshShape::Triangle)
        throw std::runtime_error("[INFO](MeshManager): Custom geometries are not supported yet.");
    // Both checks come first, so a throw from them leaves an earlier mesh under this handle as it
    // was.
    Mesh mesh;
    mesh.vertices = asset.shape == MeshShape::Quad ? kUnitQuad : kUnitTriangle;
    for (MeshVertex& vertex : mesh.vertices) {
        vertex.x *= asset.size.x;
        vertex.y *= asset.size.y;
    }
    mesh.layout = asset.layout;
    mesh.indices = asset.indices;
    m_Meshes[handle] = std::move(mesh);
}

const MeshAsset& MeshManager::getAsset(MeshHandle handle) const
{
    const auto found = m_Assets.find(handle);
    if (found == m_Assets.end())
        throwMissingAsset();
    return found->second;
}

// Registering is not enough: this throws until buildMesh has run for the handle. The reference
// survives later insertions, but not remove or clear.
const Mesh& MeshManager::getMesh(MeshHandle handle) const
{
    const auto found = m_Meshes.find(handle);
    if (found == m_Meshes.end())
        throw std::runtime_error("[Mesh Manager](mesh) Invalid MeshHandle provided.");
    return found->second;
}

void MeshManager::remove(MeshHandle handle) noexcept
{
    m_Assets.erase(handle);
    m_Meshes.erase(handle);
}

void MeshManager::clear()
{
    // Swapping with an empty temporary also releases the bucket array, which the map's own clear()
    // may keep.
    std::unordered_map<MeshHandle, MeshAsset>().swap(m_Assets);
    std::unordered_map<MeshHandle, Mesh>().swap(m_Meshes);
}

} // namespace velmora
