// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: Renderer (implementation)
// ---------------------------------------------------------------------------
#include "Renderer.h"

#include "GL-Core/GLCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora {

namespace {

// The unit quad as (x, y), counter-clockwise from the bottom-left corner,
// and its two triangles. Its texture coordinates are the sprite's UvRect.
constexpr float kQuadX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
constexpr float kQuadY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
constexpr uint32_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// The element buffer binding is part of the bound vertex array, so the index
// buffer is made only once the renderer's own vertex array is bound.
IndexBuffer makeIndexBufferFor(const VertexArray& va, uint32_t usage = GL_DYNAMIC_DRAW)
{
    va.bind();
    return IndexBuffer(nullptr, 0, usage);
}

// The rotated box of a sprite's scaled half extents, as its extremes; `nan`
// when a corner is not a number (such a sprite is never visible). Inline
// and branch-free: it runs once per sprite per frame.
inline Bounds spriteBox(const Transform& t, types::Vec2 size, Turn turn, bool& nan)
{
    const float hx = std::fabs(t.scale.x * size.x);
    const float hy = std::fabs(t.scale.y * size.y);
    const float cornersX[4] = {hx, -hx, -hx, hx};
    const float cornersY[4] = {hy, hy, -hy, -hy};
    Bounds box;
    box.minX = cornersX[0] * turn.cosA - cornersY[0] * turn.sinA + t.pos.x;
    box.minY = cornersX[0] * turn.sinA + cornersY[0] * turn.cosA + t.pos.y;
    box.maxX = box.minX;
    box.maxY = box.minY;
    nan = box.minX != box.minX || box.minY != box.minY;
    for (int i = 1; i < 4; ++i) {
        const float x = cornersX[i] * turn.cosA - cornersY[i] * turn.sinA + t.pos.x;
        const float y = cornersX[i] * turn.sinA + cornersY[i] * turn.cosA + t.pos.y;
        nan |= x != x || y != y;
        box.minX = x < box.minX ? x : box.minX;
        box.maxX = x > box.maxX ? x : box.maxX;
        box.minY = y < box.minY ? y : box.minY;
        box.maxY = y > box.maxY ? y : box.maxY;
    }
    return box;
}

// Touching counts as inside.
inline bool overlapsView(const Bounds& box, const ViewBox& view)
{
    return box.maxX >= view.left && box.minX <= view.right && box.maxY >= view.bottom && box.minY <= view.top;
}

// Whether a chunk's known box proves every sprite in it invisible: each
// sprite's box lies inside the chunk's, so one outside the view on some side
// means all are. (A comparison with NaN proves nothing.)
inline bool chunkOutside(const SpriteChunk& chunk, const ViewBox& view)
{
    const Bounds& b = chunk.bounds;
    return chunk.boundsKnown
           && (b.maxX < view.left || b.minX > view.right || b.maxY < view.bottom || b.minY > view.top);
}

} // namespace

Renderer::Renderer(MeshManager& meshes, MaterialManager& materials)
    : m_Meshes(meshes), m_Materials(materials), m_Vb(nullptr, 0, GL_DYNAMIC_DRAW), m_Ib(makeIndexBufferFor(m_Va)),
      m_QuadIb(makeIndexBufferFor(m_Va, GL_STATIC_DRAW))
{
    m_Va.bind();
    VertexLayout layout;
    layout.pushFloat(2);
    layout.pushFloat(2);
    layout.pushFloat(4);
    m_Va.addBuffer(m_Vb, layout);
}

void Renderer::clear()
{
    GL_CHECKED(glClear(GL_COLOR_BUFFER_BIT));
}

void Renderer::drawScene(const SpriteBatches& batches, const glm::mat4& mvp, const ViewBox& view)
{
    for (const SpriteBatch* batch : batches) {
        // The first live sprite stands for the whole batch (its texture
        // unit); a chunk always holds at least one.
        if (batch->chunks.empty())
            continue;
        const Sprite* first = nullptr;
        for (const Sprite& sprite : batches.chunks[batch->chunks.front()].sprites) {
            if (sprite.alive) {
                first = &sprite;
                break;
            }
        }
        if (!first)
            continue;
        Shader& shader = m_Materials.getShader(batch->key.shader);
        // A program that failed to build was reported once; its objects are
        // left out rather than drawn with garbage and an error every frame.
        if (!shader.isLinked())
            continue;

        shader.bind();
        if (batch->key.texture != MaterialManager::kNoTexture) {
            m_Materials.getTexture(batch->key.texture).bind(first->slot);
            shader.setUniform1i("u_Texture", first->slot);
        }
        shader.setUniformMat4f("u_MVP", mvp);
        // Per-object colour travels in the vertices.
        shader.setUniform4f("u_Color", 1.0f, 1.0f, 1.0f, 1.0f);
        drawBatch(*batch, batches.chunks, view);
    }
}

void Renderer::reserveStaging(std::size_t vertices, std::size_t indices)
{
    const std::size_t needVertices = m_VertexCount + vertices;
    if (m_BatchVertices.size() < needVertices)
        m_BatchVertices.resize(std::max(needVertices, m_BatchVertices.size() * 2));
    const std::size_t needIndices = m_IndexCount + indices;
    if (m_BatchIndices.size() < needIndices)
        m_BatchIndices.resize(std::max(needIndices, m_BatchIndices.size() * 2));
}

void Renderer::drawBatch(const SpriteBatch& batch, SpriteChunk* chunks, const ViewBox& view)
{
    m_VertexCount = 0;
    m_IndexCount = 0;
    m_DrawnVertexCount = 0;
    m_DrawnIndexCount = 0;

    // At most the live sprites of the chunks that may show: a chunk whose
    // box is known to lie outside the view is passed over whole.
    std::size_t room = 0;
    for (uint32_t chunk : batch.chunks)
        if (!chunkOutside(chunks[chunk], view))
            room += chunks[chunk].live;
    if (room == 0)
        return;

    // Quads (four vertices, six indices) are written straight into the
    // mapped buffers, piece by piece, each mapped at its first visible
    // sprite. A batch with other meshes is built in the staging arrays and
    // copied in.
    m_Remaining = room;
    m_Staged = batch.nonQuads > 0;
    if (m_Staged)
        reserveStaging(room * 4, room * 6);
    for (uint32_t chunk : batch.chunks)
        if (!chunkOutside(chunks[chunk], view))
            drawChunk(chunks[chunk], view);

    if (m_PieceVertices)
        closePiece();
    if (m_Staged)
        drawStaged();
}

void Renderer::drawChunk(SpriteChunk& chunk, const ViewBox& view)
{
    const bool measure = !chunk.boundsKnown;
    Bounds all;
    for (const Sprite& sprite : chunk.sprites) {
        if (!sprite.alive)
            continue;
        // Sprites not walked yet, this one included: the most quads the
        // batch can still write.
        const std::size_t left = m_Remaining--;
        const Transform& t = sprite.transform;
        bool nan = false;
        const Bounds box = spriteBox(t, sprite.size, sprite.turn, nan);
        if (measure && !nan) {
            all.minX = box.minX < all.minX ? box.minX : all.minX;
            all.minY = box.minY < all.minY ? box.minY : all.minY;
            all.maxX = box.maxX > all.maxX ? box.maxX : all.maxX;
            all.maxY = box.maxY > all.maxY ? box.maxY : all.maxY;
        }
        if (nan || !overlapsView(box, view))
            continue;
        // translate * rotate * scale, applied as a 2D affine map: the vertex
        // is scaled, then rotated, then moved.
        const float m00 = sprite.turn.cosA * t.scale.x, m01 = sprite.turn.sinA * t.scale.x;
        const float m10 = -sprite.turn.sinA * t.scale.y, m11 = sprite.turn.cosA * t.scale.y;
        if (sprite.shape != MeshShape::Quad) {
            appendMesh(sprite, m00, m01, m10, m11); // only in a staged batch
            continue;
        }
        if (!m_Staged && !m_PieceVertices)
            openPiece(std::min(left, kPieceQuads));
        BatchVertex* const vertices = m_Staged ? m_BatchVertices.data() : m_PieceVertices;
        const Color& c = sprite.color;
        const uint32_t base = static_cast<uint32_t>(m_VertexCount);
        BatchVertex* out = vertices + m_VertexCount;
        const UvRect& uv = sprite.uv;
        const float quadU[4] = {uv.u0, uv.u1, uv.u1, uv.u0};
        const float quadV[4] = {uv.v0, uv.v0, uv.v1, uv.v1};
        for (int k = 0; k < 4; ++k) {
            const float x = kQuadX[k] * sprite.size.x;
            const float y = kQuadY[k] * sprite.size.y;
            out[k] = BatchVertex{m00 * x + m10 * y + t.pos.x, m01 * x + m11 * y + t.pos.y, quadU[k], quadV[k],
                                 c.r, c.g, c.b, c.a};
        }
        // A staged batch has indices of its own; a piece of quads reads the
        // fixed ones.
        if (m_Staged) {
            uint32_t* outIndices = m_BatchIndices.data() + m_IndexCount;
            for (int k = 0; k < 6; ++k)
                outIndices[k] = base + kQuadIndices[k];
        }
        m_VertexCount += 4;
        m_IndexCount += 6;
        if (!m_Staged && m_VertexCount == m_PieceQuads * 4)
            closePiece();
    }
    if (measure) {
        chunk.bounds = all;
        chunk.boundsKnown = true;
    }
}

void Renderer::openPiece(std::size_t quads)
{
    m_VertexCount = 0;
    m_IndexCount = 0;
    m_PieceQuads = quads;
    ensureQuadIndices(quads);
    uint32_t* noIndices = nullptr;
    if (!mapStream(quads * 4, 0, m_PieceVertices, noIndices)) {
        // The driver refused: the rest of the batch is built in the staging
        // arrays and tried once more at its end.
        m_Staged = true;
        reserveStaging(m_Remaining * 4 + 4, m_Remaining * 6 + 6);
    }
}

void Renderer::closePiece()
{
    m_Vb.unmap();
    m_PieceVertices = nullptr;
    drawWritten(true);
    m_VertexCount = 0;
    m_IndexCount = 0;
}

void Renderer::drawStaged()
{
    if (m_VertexCount > 0 && m_IndexCount > 0) {
        BatchVertex* vertices = nullptr;
        uint32_t* indices = nullptr;
        if (mapStream(m_VertexCount, m_IndexCount, vertices, indices)) {
            std::memcpy(vertices, m_BatchVertices.data(), m_VertexCount * sizeof(BatchVertex));
            std::memcpy(indices, m_BatchIndices.data(), m_IndexCount * sizeof(uint32_t));
            m_Vb.unmap();
            m_Ib.unmap();
            drawWritten(false);
        }
    }
    m_VertexCount = 0;
    m_IndexCount = 0;
    m_Staged = false;
}

void Renderer::drawWritten(bool quads)
{
    // The piece lies at m_VertexFirst (and m_IndexFirst, set by mapStream);
    // its indices count from 0, the base vertex does the rest. Our vertex
    // array first: the element buffer bound belongs to it.
    m_Va.bind();
    IndexBuffer& indices = quads ? m_QuadIb : m_Ib;
    indices.bind();
    indices.setCount(static_cast<uint32_t>(m_IndexCount));
    if (m_IndexCount > 0) {
        const std::size_t first = quads ? 0 : m_IndexFirst;
        const void* firstIndex = reinterpret_cast<const void*>(first * sizeof(uint32_t));
        GL_CHECKED(glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(m_IndexCount), GL_UNSIGNED_INT,
                                            firstIndex, static_cast<GLint>(m_VertexFirst)));
    }
    m_VertexCursor = m_VertexFirst + m_VertexCount;
    if (!quads)
        m_IndexCursor = m_IndexFirst + m_IndexCount;
    m_DrawnVertexCount = m_VertexCount;
    m_DrawnIndexCount = m_IndexCount;
    m_DrawnQuads = quads;
}

void Renderer::ensureQuadIndices(std::size_t quads)
{
    if (quads <= m_QuadIndexQuads)
        return;
    const std::size_t made = std::max(quads, std::min<std::size_t>(std::max<std::size_t>(m_QuadIndexQuads * 2, 1024),
                                                                   kPieceQuads));
    std::vector<uint32_t> pattern(made * 6);
    for (std::size_t q = 0; q < made; ++q)
        for (int k = 0; k < 6; ++k)
            pattern[q * 6 + static_cast<std::size_t>(k)] = static_cast<uint32_t>(q * 4) + kQuadIndices[k];
    m_Va.bind();
    m_QuadIb.update(pattern.data(), static_cast<uint32_t>(pattern.size()));
    m_QuadIndexQuads = made;
}

bool Renderer::mapStream(std::size_t vertexCount, std::size_t indexCount, BatchVertex*& vertices, uint32_t*& indices)
{
    vertices = nullptr;
    indices = nullptr;
    // Sizes OpenGL cannot take (over 2 GB) are not drawn.
    constexpr std::size_t kMaxBytes = 0x7FFFFFFFu;
    if (vertexCount * 2 > kMaxBytes / sizeof(BatchVertex) || indexCount * 2 > kMaxBytes / sizeof(uint32_t))
        return false;

    // Our vertex array first: binding the index buffer attaches it to the
    // vertex array that is bound.
    m_Va.bind();
    // When full, a buffer starts over in fresh storage, with room for this
    // piece twice over; the draws already queued keep reading the old one.
    if (m_VertexCursor + vertexCount > m_VertexCapacity) {
        m_VertexCapacity = std::max(m_VertexCapacity, vertexCount * 2);
        m_Vb.orphan(static_cast<uint32_t>(m_VertexCapacity * sizeof(BatchVertex)));
        m_VertexCursor = 0;
    }
    if (indexCount > 0 && m_IndexCursor + indexCount > m_IndexCapacity) {
        m_IndexCapacity = std::max(m_IndexCapacity, indexCount * 2);
        m_Ib.orphan(static_cast<uint32_t>(m_IndexCapacity));
        m_IndexCursor = 0;
    }
    m_VertexFirst = m_VertexCursor;
    m_IndexFirst = m_IndexCursor;
    // Past the cursors no queued draw reads: no need to wait for them.
    vertices = static_cast<BatchVertex*>(m_Vb.mapRange(static_cast<uint32_t>(m_VertexFirst * sizeof(BatchVertex)),
                                                       static_cast<uint32_t>(vertexCount * sizeof(BatchVertex))));
    if (vertices && indexCount == 0)
        return true;
    if (vertices)
        indices = m_Ib.mapRange(static_cast<uint32_t>(m_IndexFirst), static_cast<uint32_t>(indexCount));
    if (vertices && indices)
        return true;
    // The driver refused: nothing of this batch is drawn.
    if (vertices)
        m_Vb.unmap();
    vertices = nullptr;
    indices = nullptr;
    return false;
}

void Renderer::appendMesh(const Sprite& sprite, float m00, float m01, float m10, float m11)
{
    const Mesh& mesh = m_Meshes.getMesh(sprite.id);
    reserveStaging(mesh.vertices.size(), mesh.indices.size());
    const Transform& t = sprite.transform;
    const Color& c = sprite.color;
    const uint32_t base = static_cast<uint32_t>(m_VertexCount);
    // The mesh's texture coordinates span the sprite's texture rectangle.
    const UvRect& uv = sprite.uv;
    const float du = uv.u1 - uv.u0, dv = uv.v1 - uv.v0;
    for (const MeshVertex& vertex : mesh.vertices) {
        m_BatchVertices[m_VertexCount++] = BatchVertex{m00 * vertex.x + m10 * vertex.y + t.pos.x,
                                                       m01 * vertex.x + m11 * vertex.y + t.pos.y,
                                                       uv.u0 + vertex.u * du, uv.v0 + vertex.v * dv,
                                                       c.r, c.g, c.b, c.a};
    }
    for (const uint32_t index : mesh.indices)
        m_BatchIndices[m_IndexCount++] = base + index;
}

std::vector<BatchVertex> Renderer::getBatchVertices() const
{
    std::vector<BatchVertex> vertices(m_DrawnVertexCount);
    if (m_DrawnVertexCount > 0) {
        m_Vb.bind();
        GL_CHECKED(glGetBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(m_VertexFirst * sizeof(BatchVertex)),
                                      static_cast<GLsizeiptr>(m_DrawnVertexCount * sizeof(BatchVertex)),
                                      vertices.data()));
    }
    return vertices;
}

std::vector<uint32_t> Renderer::getBatchIndices() const
{
    std::vector<uint32_t> indices(m_DrawnIndexCount);
    if (m_DrawnIndexCount > 0) {
        m_Va.bind();
        const IndexBuffer& buffer = m_DrawnQuads ? m_QuadIb : m_Ib;
        buffer.bind();
        const std::size_t first = m_DrawnQuads ? 0 : m_IndexFirst;
        GL_CHECKED(glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(uint32_t)),
                                      static_cast<GLsizeiptr>(m_DrawnIndexCount * sizeof(uint32_t)), indices.data()));
    }
    return indices;
}

bool Renderer::isVisible(const Transform& t, types::Vec2 size, const ViewBox& view)
{
    bool nan = false;
    const Bounds box = spriteBox(t, size, Turn::of(t.rot), nan);
    return !nan && overlapsView(box, view);
}

void Renderer::shutdown()
{
    // Not on another thread (an Application collected there): no OpenGL call.
    if (gl::contextHere()) {
        m_Ib.unbind();
        m_Va.unbind();
        m_Vb.unbind();
    }
    m_Ib.release();
    m_QuadIb.release();
    m_Va.release();
    m_Vb.release();
    m_QuadIndexQuads = 0;
    std::vector<BatchVertex>().swap(m_BatchVertices);
    std::vector<uint32_t>().swap(m_BatchIndices);
    m_VertexCount = 0;
    m_IndexCount = 0;
    m_DrawnVertexCount = m_DrawnIndexCount = 0;
    m_VertexCapacity = m_IndexCapacity = 0;
    m_VertexCursor = m_IndexCursor = 0;
    m_Materials.clear();
    m_Meshes.clear();
}

} // namespace velmora
