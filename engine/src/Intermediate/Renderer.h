// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: Renderer
//
// Draws a scene's batches: per batch one shader, one texture and the
// CPU-transformed vertices, drawn indexed. Objects outside the view are
// skipped before any vertex is written, and a chunk whose box lies outside
// it is passed over whole.
// Quads are written straight into the mapped vertex buffer, which is filled
// as a stream (see mapStream), in pieces of at most kPieceQuads quads, one
// draw call each, all reading one fixed buffer of quad indices. Batches
// with other meshes are built in staging arrays that only ever grow, and
// copied in with their own indices.
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/IndexBuffer.h"
#include "GL-Core/VertexArray.h"
#include "GL-Core/VertexBuffer.h"
#include "Intermediate/MaterialManager.h"
#include "Intermediate/MeshManager.h"
#include "Types/DrawData.h"

#include <glm/mat4x4.hpp>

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
    // Draws the batches in order through `mvp` (the camera's projection x
    // view), leaving out what lies outside `view`. Measures the boxes of the
    // chunks whose box is unknown on the way.
    void drawScene(const SpriteBatches& batches, const glm::mat4& mvp, const ViewBox& view);
    void drawBatch(const SpriteBatch& batch, SpriteChunk* chunks, const ViewBox& view);
    // The rotated box of the half extents, scaled, against the view
    // (touching counts; NaN never does).
    static bool isVisible(const Transform& transform, types::Vec2 size, const ViewBox& view);
    void shutdown();

    // What the latest piece of the latest drawBatch uploaded (empty when
    // everything was culled).
    std::vector<BatchVertex> getBatchVertices() const;
    std::vector<uint32_t> getBatchIndices() const;
    uint32_t getVertexArrayID() const { return m_Va.getRendererID(); }
    // The index buffer the latest draw read: the quads' fixed one, or the
    // streamed one of a batch with other meshes.
    uint32_t getIndexBufferID() const { return m_DrawnQuads ? m_QuadIb.getRendererID() : m_Ib.getRendererID(); }

private:
    // Makes room for `vertices` and `indices` more entries after what this
    // batch already wrote; grows geometrically and never shrinks.
    void reserveStaging(std::size_t vertices, std::size_t indices);
    // Objects whose mesh is not a quad: their vertices come from the mesh.
    void appendMesh(const Sprite& sprite, float m00, float m01, float m10, float m11);
    // Writes the visible sprites of one chunk; measures its box on the way
    // when it is unknown.
    void drawChunk(SpriteChunk& chunk, const ViewBox& view);
    // Maps room for `quads` quads at the buffers' cursors as the open piece;
    // on failure the rest of the batch goes to the staging arrays.
    void openPiece(std::size_t quads);
    // Unmaps the open piece and draws what was written into it.
    void closePiece();
    // Copies what the staging arrays hold into the buffers and draws it.
    void drawStaged();
    // Draws what was written at m_VertexFirst (and m_IndexFirst): quads
    // with the fixed quad indices, anything else with the streamed ones.
    void drawWritten(bool quads);
    // Maps room for the counts at the buffers' cursors (starting over in
    // fresh storage when they do not fit); false, with nothing mapped, when
    // the driver refuses or the sizes are beyond OpenGL. Quads map no
    // indices (`indexCount` 0).
    bool mapStream(std::size_t vertexCount, std::size_t indexCount, BatchVertex*& vertices, uint32_t*& indices);
    // The quad index pattern 0, 1, 2, 2, 3, 0, 4, ... for at least `quads`
    // quads, made once (and grown once if ever needed).
    void ensureQuadIndices(std::size_t quads);

    // A batch of quads is written straight into the mapped vertex buffer,
    // in pieces of at most this many quads, each one draw call: the buffer
    // then stays a few megabytes however many sprites a batch holds. Within
    // the batch the pieces draw in order, as one call would. Every piece
    // reads the same fixed quad indices from 0: the base vertex places it.
    static constexpr std::size_t kPieceQuads = 16384;

    MeshManager& m_Meshes;
    MaterialManager& m_Materials;
    std::vector<BatchVertex> m_BatchVertices; // staging; the first m_VertexCount are this batch's
    std::vector<uint32_t> m_BatchIndices;     // staging; the first m_IndexCount are this batch's
    // What the batch being drawn has written into the open piece (or the
    // staging arrays): vertices and indices.
    std::size_t m_VertexCount = 0;
    std::size_t m_IndexCount = 0;
    bool m_Staged = false;            // the batch goes through the staging arrays
    std::size_t m_Remaining = 0;      // live sprites of the batch not walked yet
    BatchVertex* m_PieceVertices = nullptr; // the open piece, when mapped
    std::size_t m_PieceQuads = 0;     // the open piece's room
    // The latest piece drawn, for reading back.
    std::size_t m_DrawnVertexCount = 0, m_DrawnIndexCount = 0;
    bool m_DrawnQuads = true;
    std::size_t m_QuadIndexQuads = 0; // quads m_QuadIb holds the pattern for
    // The buffers are filled front to back, piece after piece, and orphaned
    // when full, so a piece never waits for the draws queued before it.
    std::size_t m_VertexCapacity = 0, m_IndexCapacity = 0;
    std::size_t m_VertexCursor = 0, m_IndexCursor = 0;
    std::size_t m_VertexFirst = 0, m_IndexFirst = 0; // where the latest piece went
    VertexArray m_Va;
    VertexBuffer m_Vb;
    IndexBuffer m_Ib;     // streamed: batches with meshes other than quads
    IndexBuffer m_QuadIb; // fixed: the quad pattern
};

} // namespace velmora
