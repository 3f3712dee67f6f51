// MeshManager: building meshes from descriptions, handles, errors.
#include "Intermediate/MeshManager.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

MeshAsset quadAsset(float hx, float hy, MeshShape shape = MeshShape::Quad)
{
    MeshAsset asset = makeQuadAsset(hx, hy);
    asset.shape = shape;
    return asset;
}

// The size check is fatal because the loop indexes both lists. It only leaves this helper, though,
// and the calling test carries on. The index printed on failure names the vertex.
void expectVertices(const Mesh& mesh, const std::vector<MeshVertex>& expected)
{
    ASSERT_EQ(mesh.vertices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(mesh.vertices[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(mesh.vertices[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(mesh.vertices[i].u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(mesh.vertices[i].v, expected[i].v) << i;
    }
}

TEST(MeshManager, QuadAndTriangleAreScaledByTheHalfExtents)
{
    MeshManager meshes;
    EXPECT_EQ(meshes.registerAsset(quadAsset(3, 2), 7u), 7u);
    meshes.buildMesh(7);
    // Corners run counter-clockwise from the bottom left, each being plus or minus the half
    // extents: 3 and 2 give a quad 6 wide and 4 high.
    expectVertices(meshes.getMesh(7), {{-3, -2, 0, 0}, {3, -2, 1, 0}, {3, 2, 1, 1}, {-3, 2, 0, 1}});
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    EXPECT_EQ(meshes.getMesh(7).indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(meshes.getMesh(7).layout.size(), 3u);

    meshes.registerAsset(quadAsset(2, 4, MeshShape::Triangle), 8);
    meshes.buildMesh(8);
    // The apex sits in the middle of the top edge, hence u = 0.5, and the base spans the full
    // width at y = -4.
    expectVertices(meshes.getMesh(8), {{0, 4, 0.5f, 1}, {-2, -4, 0, 0}, {2, -4, 1, 0}});
}

TEST(MeshManager, ReRegisteringReplacesTheAssetAndRebuildReplacesTheMesh)
{
    MeshManager meshes;
    meshes.registerAsset(quadAsset(1, 1), 1);
    meshes.buildMesh(1);
    meshes.registerAsset(quadAsset(5, 5), 1);
    // Registering alone leaves the built mesh as it was. Vertex 2 is the top right corner, so its
    // x equals the half width: 1 until the rebuild, then 5.
    EXPECT_FLOAT_EQ(meshes.getMesh(1).vertices[2].x, 1.0f);
    meshes.buildMesh(1);
    EXPECT_FLOAT_EQ(meshes.getMesh(1).vertices[2].x, 5.0f);
}

TEST(MeshManager, ErrorsNameWhatIsMissing)
{
    MeshManager meshes;
    const auto message = [](auto&& call) {
        try {
            call();
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { meshes.getAsset(3); }), "[Mesh Manager](asset) Invalid MeshHandle provided.");
    EXPECT_EQ(message([&] { meshes.getMesh(3); }), "[Mesh Manager](mesh) Invalid MeshHandle provided.");
    // Building looks up the asset first, so the message names the asset and not the mesh.
    EXPECT_EQ(message([&] { meshes.buildMesh(3); }), "[Mesh Manager](asset) Invalid MeshHandle provided.");

    // A custom shape is accepted at registration and refused only when built, which leaves no mesh
    // behind.
    meshes.registerAsset(quadAsset(1, 1, MeshShape::Custom), 4);
    EXPECT_EQ(message([&] { meshes.buildMesh(4); }), "[INFO](MeshManager): Custom geometries are not supported yet.");
    EXPECT_NO_THROW(meshes.getAsset(4)); // the asset stays registered
    EXPECT_THROW(meshes.getMesh(4), std::runtime_error);

    meshes.clear();
    EXPECT_THROW(meshes.getAsset(4), std::runtime_error);
}

} // namespace
} // namespace velmora
