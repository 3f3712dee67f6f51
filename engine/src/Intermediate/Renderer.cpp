// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: Renderer (implementation)
// ---------------------------------------------------------------------------
#include "Renderer.h"

#include "GL-Core/GLCheck.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Single-precision pi / 180, as every rotation in the engine uses it.
constexpr float kDegToRad = 0.0174532924f;

} // namespace

Renderer::Renderer(MeshManager& meshes, MaterialManager& materials)
    : m_Meshes(meshes), m_Materials(materials), m_Vb(nullptr, 0, GL_DYNAMIC_DRAW), m_Ib(nullptr, 0, GL_DYNAMIC_DRAW)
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

void Renderer::drawScene(const BatchList& batches, const TransformMap& transforms, const ColorMap& colors,
                         const Camera& camera)
{
    const glm::mat4 mvp = camera.projection * camera.view;
    for (const RenderBatch& batch : batches) {
        if (batch.items.empty())
            continue;
        // The first item stands for the whole batch.
        const MaterialHandle first = batch.items.front().material;
        const Material& material = m_Materials.getMaterial(first);
        const MaterialDesc& desc = m_Materials.getDesc(first);
        Shader& shader = m_Materials.getShader(material.shader);

        shader.bind();
        if (desc.hasTexture) {
            m_Materials.getTexture(material.texture).bind(static_cast<uint32_t>(desc.slot));
            shader.setUniform1i("u_Texture", desc.slot);
        }
        shader.setUniformMat4f("u_MVP", mvp);
        // Per-object colour travels in the vertices.
        shader.setUniform4f("u_Color", 1.0f, 1.0f, 1.0f, 1.0f);
        drawBatch(batch, transforms, colors, camera);
    }
}

void Renderer::drawBatch(const RenderBatch& batch, const TransformMap& transforms, const ColorMap& colors,
                         const Camera& camera)
{
    m_BatchVertices.clear();
    m_BatchIndices.clear();
    m_BatchVertices.reserve(batch.items.size() * 4);
    m_BatchIndices.reserve(batch.items.size() * 6);

    for (const RenderItem& item : batch.items) {
        const Mesh& mesh = m_Meshes.getMesh(item.mesh);
        const MeshAsset& asset = m_Meshes.getAsset(item.mesh);
        const Transform& t = transforms.at(item.id);
        const Turn turn = turnOf(t.rot);
        if (!isVisible(t, asset.size, camera, turn))
            continue;
        const Color& c = colors.at(item.id);
        const uint32_t base = static_cast<uint32_t>(m_BatchVertices.size());

        // translate * rotate * scale, applied as a 2D affine map: the vertex
        // is scaled, then rotated, then moved.
        const float m00 = turn.cosA * t.scale.x, m01 = turn.sinA * t.scale.x;
        const float m10 = -turn.sinA * t.scale.y, m11 = turn.cosA * t.scale.y;
        for (const MeshVertex& vertex : mesh.vertices) {
            m_BatchVertices.push_back(BatchVertex{m00 * vertex.x + m10 * vertex.y + t.pos.x,
                                                  m01 * vertex.x + m11 * vertex.y + t.pos.y, vertex.u, vertex.v,
                                                  c.r, c.g, c.b, c.a});
        }
        for (const uint32_t index : mesh.indices)
            m_BatchIndices.push_back(base + index);
    }

    if (m_BatchVertices.empty() || m_BatchIndices.empty())
        return;

    m_Vb.update(m_BatchVertices.data(), static_cast<uint32_t>(m_BatchVertices.size() * sizeof(BatchVertex)));
    m_Ib.update(m_BatchIndices.data(), static_cast<uint32_t>(m_BatchIndices.size()));
    m_Va.bind();
    m_Ib.bind();
    GL_CHECKED(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_Ib.getCount()), GL_UNSIGNED_INT, nullptr));
}

Renderer::Turn Renderer::turnOf(float degrees)
{
    const float angle = degrees * kDegToRad;
    return Turn{std::cos(angle), std::sin(angle)};
}

bool Renderer::isVisible(const Transform& t, types::Vec2 size, const Camera& camera)
{
    return isVisible(t, size, camera, turnOf(t.rot));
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
    m_BatchVertices.clear();
    m_BatchIndices.clear();
    m_Materials.clear();
    m_Meshes.clear();
}

} // namespace velmora
