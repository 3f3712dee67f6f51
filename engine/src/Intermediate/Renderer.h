// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: Renderer
//
// Draws a scene's batches: per batch one shader, one texture, one upload of
// CPU-transformed vertices and indices and one indexed draw call. Objects
// outside the camera's view are skipped before any vertex is written. The
// vertices and indices go straight into staging arrays that only ever grow,
// and each array is uploaded with a single call.
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/IndexBuffer.h"
#include "GL-Core/VertexArray.h"
#include "GL-Core/VertexBuffer.h"
#include "Intermediate/MaterialManager.h"
#include "Intermediate/MeshManager.h"
#include "World/Camera.h"
#include "World/Records.h"

#include <cstdint>
#include <vector>

namespace velmora {

// One vertex as the object programs read it: position (location 0),
// texture coordinate (1), colour (2); 32 bytes.
struct BatchVertex {
    float x, y;
    float u, v;
    float r, g, b, a;
};

class Renderer {
public:
    // Needs a current OpenGL context.
    Renderer(MeshManager& meshes, MaterialManager& materials);

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    static void clear();
    // `sprites` is the scene's array the batches index into.
    void drawScene(const BatchList& batches, const std::vector<Sprite>& sprites, const Camera& camera);
    void drawBatch(const RenderBatch& batch, const std::vector<Sprite>& sprites, const Camera& camera);
    // The rotated box of the half extents, scaled, against the camera's view
    // (touching counts; NaN never does).
    static bool isVisible(const Transform& transform, types::Vec2 size, const Camera& camera);
    static bool isVisible(const Transform& transform, types::Vec2 size, const Camera& camera, Turn turn);
    void shutdown();

    // What the latest drawBatch uploaded (empty when everything was culled).
    std::vector<BatchVertex> getBatchVertices() const;
    std::vector<uint32_t> getBatchIndices() const;
    uint32_t getVertexArrayID() const { return m_Va.getRendererID(); }
    uint32_t getIndexBufferID() const { return m_Ib.getRendererID(); }

private:
    // Makes room for `vertices` and `indices` more entries after what this
    // batch already wrote; grows geometrically and never shrinks.
    void reserveStaging(std::size_t vertices, std::size_t indices);
    // Objects whose mesh is not a quad: their vertices come from the mesh.
    void appendMesh(const Sprite& sprite, float m00, float m01, float m10, float m11);

    MeshManager& m_Meshes;
    MaterialManager& m_Materials;
    std::vector<BatchVertex> m_BatchVertices; // staging; the first m_VertexCount are this batch's
    std::vector<uint32_t> m_BatchIndices;     // staging; the first m_IndexCount are this batch's
    std::size_t m_VertexCount = 0;
    std::size_t m_IndexCount = 0;
    VertexArray m_Va;
    VertexBuffer m_Vb;
    IndexBuffer m_Ib;
};

} // namespace velmora
