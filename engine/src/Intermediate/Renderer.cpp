// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: Renderer (implementation)
// ---------------------------------------------------------------------------
#include "Renderer.h"

#include "GL-Core/GLCheck.h"

#include <algorithm>
#include <cmath>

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
    reserveStaging(std::size_t{batch.count} * 4, std::size_t{batch.count} * 6);

    const Sprite* const begin = sprites.data() + batch.first;
    const Sprite* const end = begin + batch.count;
    for (const Sprite* sprite = begin; sprite != end; ++sprite) {
        if (!sprite->alive)
            continue;
        const Transform& t = sprite->transform;
        if (!isVisible(t, sprite->size, camera, sprite->turn))
            continue;
        // translate * rotate * scale, applied as a 2D affine map: the vertex
        // is scaled, then rotated, then moved.
        const float m00 = sprite->turn.cosA * t.scale.x, m01 = sprite->turn.sinA * t.scale.x;
        const float m10 = -sprite->turn.sinA * t.scale.y, m11 = sprite->turn.cosA * t.scale.y;
        if (sprite->shape != MeshShape::Quad) {
            appendMesh(*sprite, m00, m01, m10, m11);
            continue;
        }

        const Color& c = sprite->color;
        const uint32_t base = static_cast<uint32_t>(m_VertexCount);
        BatchVertex* out = m_BatchVertices.data() + m_VertexCount;
        for (int k = 0; k < 4; ++k) {
            const float x = kQuadX[k] * sprite->size.x;
            const float y = kQuadY[k] * sprite->size.y;
            out[k] = BatchVertex{m00 * x + m10 * y + t.pos.x, m01 * x + m11 * y + t.pos.y, kQuadU[k], kQuadV[k],
                                 c.r, c.g, c.b, c.a};
        }
        uint32_t* indices = m_BatchIndices.data() + m_IndexCount;
        for (int k = 0; k < 6; ++k)
            indices[k] = base + kQuadIndices[k];
        m_VertexCount += 4;
        m_IndexCount += 6;
    }

    if (m_VertexCount == 0 || m_IndexCount == 0)
        return;

    // Our vertex array first: the index upload binds the element buffer into
    // whichever vertex array is bound.
    m_Va.bind();
    m_Vb.update(m_BatchVertices.data(), static_cast<uint32_t>(m_VertexCount * sizeof(BatchVertex)));
    m_Ib.update(m_BatchIndices.data(), static_cast<uint32_t>(m_IndexCount));
    GL_CHECKED(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_Ib.getCount()), GL_UNSIGNED_INT, nullptr));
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
    return {m_BatchVertices.begin(), m_BatchVertices.begin() + static_cast<std::ptrdiff_t>(m_VertexCount)};
}

std::vector<uint32_t> Renderer::getBatchIndices() const
{
    return {m_BatchIndices.begin(), m_BatchIndices.begin() + static_cast<std::ptrdiff_t>(m_IndexCount)};
}

bool Renderer::isVisible(const Transform& t, types::Vec2 size, const Camera& camera)
{
    return isVisible(t, size, camera, Turn::of(t.rot));
}

bool Renderer::isVisible(const Transform& t, types::Vec2 size, const Camera& camera, Turn turn)
{
    const float hx = std::fabs(t.scale.x * size.x);
    const float hy = std::fabs(t.scale.y * size.y);
    const float cosA = turn.cosA;
    const float sinA = turn.sinA;

    const float cornersX[4] = {hx, -hx, -hx, hx};
    const float cornersY[4] = {hy, hy, -hy, -hy};
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float x = cornersX[i] * cosA - cornersY[i] * sinA + t.pos.x;
        const float y = cornersX[i] * sinA + cornersY[i] * cosA + t.pos.y;
        // NaN must survive into the extremes so that every comparison fails.
        if (i == 0 || std::isnan(x) || x < minX) minX = x;
        if (i == 0 || std::isnan(x) || x > maxX) maxX = x;
        if (i == 0 || std::isnan(y) || y < minY) minY = y;
        if (i == 0 || std::isnan(y) || y > maxY) maxY = y;
    }

    const float halfW = (camera.right - camera.left) * 0.5f / camera.zoomFactor;
    const float halfH = (camera.top - camera.bottom) * 0.5f / camera.zoomFactor;
    return maxX >= camera.pos.x - halfW && minX <= camera.pos.x + halfW && maxY >= camera.pos.y - halfH
           && minY <= camera.pos.y + halfH;
}

void Renderer::shutdown()
{
    m_Ib.unbind();
    m_Va.unbind();
    m_Vb.unbind();
    m_Ib.release();
    m_Va.release();
    m_Vb.release();
    std::vector<BatchVertex>().swap(m_BatchVertices);
    std::vector<uint32_t>().swap(m_BatchIndices);
    m_VertexCount = 0;
    m_IndexCount = 0;
    m_Materials.clear();
    m_Meshes.clear();
}

} // namespace velmora
