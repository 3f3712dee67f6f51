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

// The unit quad as (x, y, u, v), counter-clockwise from the bottom-left
// corner, and its two triangles.
constexpr float kQuadX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
constexpr float kQuadY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
constexpr float kQuadU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
constexpr float kQuadV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr uint32_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// The element buffer binding is part of the bound vertex array, so the index
// buffer is made only once the renderer's own vertex array is bound.
IndexBuffer makeIndexBufferFor(const VertexArray& va)
{
    va.bind();
    return IndexBuffer(nullptr, 0, GL_DYNAMIC_DRAW);
}

// The culling rectangle: the camera's band shrunk by the zoom.
struct ViewBox {
    float left, right, bottom, top;

    static ViewBox of(const Camera& camera)
    {
        const float halfW = (camera.right - camera.left) * 0.5f / camera.zoomFactor;
        const float halfH = (camera.top - camera.bottom) * 0.5f / camera.zoomFactor;
        return ViewBox{camera.pos.x - halfW, camera.pos.x + halfW, camera.pos.y - halfH, camera.pos.y + halfH};
    }
};

// The rotated box of the scaled half extents against the view; touching
// counts. A NaN anywhere in the corners makes the object invisible. Inline,
// branch-free apart from the result: it runs once per sprite per frame.
inline bool boxIsVisible(const Transform& t, types::Vec2 size, const ViewBox& view, Turn turn)
{
    const float hx = std::fabs(t.scale.x * size.x);
    const float hy = std::fabs(t.scale.y * size.y);
    const float cornersX[4] = {hx, -hx, -hx, hx};
    const float cornersY[4] = {hy, hy, -hy, -hy};
    float minX = cornersX[0] * turn.cosA - cornersY[0] * turn.sinA + t.pos.x;
    float minY = cornersX[0] * turn.sinA + cornersY[0] * turn.cosA + t.pos.y;
    float maxX = minX, maxY = minY;
    bool nan = minX != minX || minY != minY;
    for (int i = 1; i < 4; ++i) {
        const float x = cornersX[i] * turn.cosA - cornersY[i] * turn.sinA + t.pos.x;
        const float y = cornersX[i] * turn.sinA + cornersY[i] * turn.cosA + t.pos.y;
        nan |= x != x || y != y;
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
    return !nan && maxX >= view.left && minX <= view.right && maxY >= view.bottom && minY <= view.top;
}

} // namespace

Renderer::Renderer(MeshManager& meshes, MaterialManager& materials)
    : m_Meshes(meshes), m_Materials(materials), m_Vb(nullptr, 0, GL_DYNAMIC_DRAW), m_Ib(makeIndexBufferFor(m_Va))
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

void Renderer::drawScene(const BatchList& batches, const std::vector<Sprite>& sprites, const Camera& camera)
{
    const glm::mat4 mvp = camera.projection * camera.view;
    for (const RenderBatch& batch : batches) {
        // The first live item stands for the whole batch.
        const Sprite* first = nullptr;
        for (uint32_t i = batch.first; i < batch.first + batch.count && !first; ++i)
            if (sprites[i].alive)
                first = &sprites[i];
        if (!first)
            continue;
        const Material& material = m_Materials.getMaterial(first->id);
        const bool hasTexture = m_Materials.hasTexture(first->id);
        const int32_t slot = m_Materials.getSlot(first->id);
        Shader& shader = m_Materials.getShader(material.shader);
        // A program that failed to build was reported once; its objects are
        // left out rather than drawn with garbage and an error every frame.
        if (!shader.isLinked())
            continue;

        shader.bind();
        if (hasTexture) {
            m_Materials.getTexture(material.texture).bind(static_cast<uint32_t>(slot));
            shader.setUniform1i("u_Texture", slot);
        }
        shader.setUniformMat4f("u_MVP", mvp);
        // Per-object colour travels in the vertices.
        shader.setUniform4f("u_Color", 1.0f, 1.0f, 1.0f, 1.0f);
        drawBatch(batch, sprites, camera);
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

void Renderer::drawBatch(const RenderBatch& batch, const std::vector<Sprite>& sprites, const Camera& camera)
{
    m_VertexCount = 0;
    m_IndexCount = 0;
    const ViewBox view = ViewBox::of(camera);
    const Sprite* const begin = sprites.data() + batch.first;
    const Sprite* const end = begin + batch.count;

    // Quads (four vertices, six indices) are written straight into the
    // mapped buffers, mapped at the first visible one with room for all. A
    // batch with other meshes is built in the staging arrays and copied in.
    bool staged = !batch.quadsOnly;
    bool mapped = false;
    BatchVertex* vertices = nullptr;
    uint32_t* indices = nullptr;
    if (staged)
        reserveStaging(std::size_t{batch.count} * 4, std::size_t{batch.count} * 6);

    for (const Sprite* sprite = begin; sprite != end; ++sprite) {
        if (!sprite->alive)
            continue;
        const Transform& t = sprite->transform;
        if (!boxIsVisible(t, sprite->size, view, sprite->turn))
            continue;
        // translate * rotate * scale, applied as a 2D affine map: the vertex
        // is scaled, then rotated, then moved.
        const float m00 = sprite->turn.cosA * t.scale.x, m01 = sprite->turn.sinA * t.scale.x;
        const float m10 = -sprite->turn.sinA * t.scale.y, m11 = sprite->turn.cosA * t.scale.y;
        if (sprite->shape != MeshShape::Quad) {
            if (staged) {
                appendMesh(*sprite, m00, m01, m10, m11);
                vertices = nullptr; // the staging may have moved
            }
            continue;
        }
        if (!vertices) {
            if (!staged && !mapped) {
                mapped = mapStream(std::size_t{batch.count} * 4, std::size_t{batch.count} * 6, vertices, indices);
                if (!mapped) {
                    staged = true;
                    reserveStaging(std::size_t{batch.count} * 4, std::size_t{batch.count} * 6);
                }
            }
            if (staged) {
                vertices = m_BatchVertices.data();
                indices = m_BatchIndices.data();
            }
        }

        const Color& c = sprite->color;
        const uint32_t base = static_cast<uint32_t>(m_VertexCount);
        BatchVertex* out = vertices + m_VertexCount;
        for (int k = 0; k < 4; ++k) {
            const float x = kQuadX[k] * sprite->size.x;
            const float y = kQuadY[k] * sprite->size.y;
            out[k] = BatchVertex{m00 * x + m10 * y + t.pos.x, m01 * x + m11 * y + t.pos.y, kQuadU[k], kQuadV[k],
                                 c.r, c.g, c.b, c.a};
        }
        uint32_t* outIndices = indices + m_IndexCount;
        for (int k = 0; k < 6; ++k)
            outIndices[k] = base + kQuadIndices[k];
        m_VertexCount += 4;
        m_IndexCount += 6;
    }

    if (staged && m_VertexCount > 0 && m_IndexCount > 0) {
        mapped = mapStream(m_VertexCount, m_IndexCount, vertices, indices);
        if (mapped) {
            std::memcpy(vertices, m_BatchVertices.data(), m_VertexCount * sizeof(BatchVertex));
            std::memcpy(indices, m_BatchIndices.data(), m_IndexCount * sizeof(uint32_t));
        }
    }
    if (!mapped) {
        m_VertexCount = 0;
        m_IndexCount = 0;
        return;
    }
    m_Vb.unmap();
    m_Ib.unmap();
    m_Ib.setCount(static_cast<uint32_t>(m_IndexCount));
    if (m_IndexCount > 0) {
        const void* firstIndex = reinterpret_cast<const void*>(m_IndexFirst * sizeof(uint32_t));
        GL_CHECKED(glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(m_IndexCount), GL_UNSIGNED_INT,
                                            firstIndex, static_cast<GLint>(m_VertexFirst)));
    }
    m_VertexCursor = m_VertexFirst + m_VertexCount;
    m_IndexCursor = m_IndexFirst + m_IndexCount;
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
    if (m_VertexCursor + vertexCount > m_VertexCapacity || m_IndexCursor + indexCount > m_IndexCapacity) {
        // Start over in fresh storage, with room for this batch twice over;
        // the draws already queued keep reading the old storage.
        m_VertexCapacity = std::max(m_VertexCapacity, vertexCount * 2);
        m_IndexCapacity = std::max(m_IndexCapacity, indexCount * 2);
        m_Vb.orphan(static_cast<uint32_t>(m_VertexCapacity * sizeof(BatchVertex)));
        m_Ib.orphan(static_cast<uint32_t>(m_IndexCapacity));
        m_VertexCursor = 0;
        m_IndexCursor = 0;
    }
    m_VertexFirst = m_VertexCursor;
    m_IndexFirst = m_IndexCursor;
    // Past the cursors no queued draw reads: no need to wait for them.
    vertices = static_cast<BatchVertex*>(m_Vb.mapRange(static_cast<uint32_t>(m_VertexFirst * sizeof(BatchVertex)),
                                                       static_cast<uint32_t>(vertexCount * sizeof(BatchVertex))));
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
    for (const MeshVertex& vertex : mesh.vertices) {
        m_BatchVertices[m_VertexCount++] = BatchVertex{m00 * vertex.x + m10 * vertex.y + t.pos.x,
                                                       m01 * vertex.x + m11 * vertex.y + t.pos.y, vertex.u,
                                                       vertex.v, c.r, c.g, c.b, c.a};
    }
    for (const uint32_t index : mesh.indices)
        m_BatchIndices[m_IndexCount++] = base + index;
}

std::vector<BatchVertex> Renderer::getBatchVertices() const
{
    std::vector<BatchVertex> vertices(m_VertexCount);
    if (m_VertexCount > 0) {
        m_Vb.bind();
        GL_CHECKED(glGetBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(m_VertexFirst * sizeof(BatchVertex)),
                                      static_cast<GLsizeiptr>(m_VertexCount * sizeof(BatchVertex)), vertices.data()));
    }
    return vertices;
}

std::vector<uint32_t> Renderer::getBatchIndices() const
{
    std::vector<uint32_t> indices(m_IndexCount);
    if (m_IndexCount > 0) {
        m_Va.bind();
        m_Ib.bind();
        GL_CHECKED(glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(m_IndexFirst * sizeof(uint32_t)),
                                      static_cast<GLsizeiptr>(m_IndexCount * sizeof(uint32_t)), indices.data()));
    }
    return indices;
}

bool Renderer::isVisible(const Transform& t, types::Vec2 size, const Camera& camera)
{
    return isVisible(t, size, camera, Turn::of(t.rot));
}

bool Renderer::isVisible(const Transform& t, types::Vec2 size, const Camera& camera, Turn turn)
{
    return boxIsVisible(t, size, ViewBox::of(camera), turn);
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
    m_Va.release();
    m_Vb.release();
    std::vector<BatchVertex>().swap(m_BatchVertices);
    std::vector<uint32_t>().swap(m_BatchIndices);
    m_VertexCount = 0;
    m_IndexCount = 0;
    m_VertexCapacity = m_IndexCapacity = 0;
    m_VertexCursor = m_IndexCursor = 0;
    m_Materials.clear();
    m_Meshes.clear();
}

} // namespace velmora
