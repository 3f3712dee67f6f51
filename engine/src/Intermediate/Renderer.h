// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: Renderer
//
// Draws a scene's batches: per batch one shader, one texture, one upload of
// CPU-transformed vertices and one indexed draw call. Objects outside the
// camera's view are skipped before any vertex is written.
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
#include <unordered_map>
#include <vector>

namespace velmora {

// One vertex as the object programs read it: position (location 0),
// texture coordinate (1), colour (2); 32 bytes.
struct BatchVertex {
    float x, y;
    float u, v;
    float r, g, b, a;
};

using TransformMap = std::unordered_map<uint32_t, Transform>;
using ColorMap = std::unordered_map<uint32_t, Color>;

class Renderer {
public:
    // Needs a current OpenGL context.
    Renderer(MeshManager& meshes, MaterialManager& materials);

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    static void clear();
    void drawScene(const BatchList& batches, const TransformMap& transforms, const ColorMap& colors,
                   const Camera& camera);
    void drawBatch(const RenderBatch& batch, const TransformMap& transforms, const ColorMap& colors,
                   const Camera& camera);
    // The rotated box of the half extents, scaled, against the camera's view
    // (touching counts; NaN never does).
    static bool isVisible(const Transform& transform, types::Vec2 size, const Camera& camera);
    void shutdown();

    // What the latest drawBatch uploaded (empty when everything was culled).
    const std::vector<BatchVertex>& getBatchVertices() const { return m_BatchVertices; }
    const std::vector<uint32_t>& getBatchIndices() const { return m_BatchIndices; }

private:
    struct Turn {
        float cosA;
        float sinA;
    };
    static Turn turnOf(float degrees);
    // isVisible with the transform's turn already computed, so that drawing
    // an object takes its sine and cosine once.
    static bool isVisible(const Transform& transform, types::Vec2 size, const Camera& camera, Turn turn);

    MeshManager& m_Meshes;
    MaterialManager& m_Materials;
    std::vector<BatchVertex> m_BatchVertices;
    std::vector<uint32_t> m_BatchIndices;
    VertexArray m_Va;
    VertexBuffer m_Vb;
    IndexBuffer m_Ib;
};

} // namespace velmora
