// ---------------------------------------------------------------------------
// Velmora :: Shapes :: ShapeRenderer (implementation)
// ---------------------------------------------------------------------------
#include "ShapeRenderer.h"

#include "GL-Core/GLCheck.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstring>

namespace velmora {

// Keeps one vertex array and one growing buffer, and draws a frame's shapes from them as two
// vertex ranges. upload() copies the world list and then the UI list and records their vertex
// counts; drawWorld() and drawUi() turn those counts into ranges for the shared draw(). So
// upload() has to run before the draws of each frame, or they repeat the shapes of the last
// upload. When a frame cannot be uploaded both counts become zero, which makes the draws do
// nothing.
ShapeRenderer::ShapeRenderer() : m_Shader("@embed/Shaders/Basic")
{
    // As the text renderer: the vertex array is bound before the buffer is
    // touched, so no other array's bindings change.
    m_ContextGeneration = g_GLContextGeneration;
    m_VboCapacity = sizeof(ShapeVertex) * 6;
    GL_CHECKED(glGenVertexArrays(1, &m_Vao));
    GL_CHECKED(glGenBuffers(1, &m_Vbo));
    GL_CHECKED(glBindVertexArray(m_Vao));
    GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, m_Vbo));
    GL_CHECKED(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_VboCapacity), nullptr, GL_DYNAMIC_DRAW));
    GL_CHECKED(glEnableVertexAttribArray(0));
    GL_CHECKED(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex), static_cast<void*>(nullptr)));
    GL_CHECKED(glEnableVertexAttribArray(1));
    GL_CHECKED(glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex),
                                     reinterpret_cast<void*>(sizeof(float) * 2)));
    GL_CHECKED(glEnableVertexAttribArray(2));
    GL_CHECKED(glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex),
                                     reinterpret_cast<void*>(sizeof(float) * 4)));
}

ShapeRenderer::~ShapeRenderer()
{
    if (gl::canRelease(m_Vbo, m_ContextGeneration))
        GL_CHECKED(glDeleteBuffers(1, &m_Vbo));
    if (gl::canRelease(m_Vao, m_ContextGeneration))
        GL_CHECKED(glDeleteVertexArrays(1, &m_Vao));
}

void ShapeRenderer::upload(const ShapeList* world, const ShapeList* ui)
{
    // Reset ahead of the early returns, so a frame without shapes reports zero draw calls and
    // leaves no stale counts for the draws.
    m_LastDrawCalls = 0;
    m_WorldVertices = world ? world->vertices().size() : 0;
    m_UiVertices = ui ? ui->vertices().size() : 0;
    const std::size_t total = m_WorldVertices + m_UiVertices;
    if (total == 0)
        return;
    // Sizes OpenGL cannot take (over 2 GB) are not drawn.
    if (total > 0x7FFFFFFFu / sizeof(ShapeVertex)) {
        // At 32 bytes a vertex the limit is 67108863 vertices for both layers together.
        m_WorldVertices = m_UiVertices = 0;
        return;
    }
    const std::size_t bytes = total * sizeof(ShapeVertex);
    GL_CHECKED(glBindVertexArray(m_Vao));
    GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, m_Vbo));
    // A fresh store each frame (orphaning) keeps the driver from waiting on
    // last frame's draws; both layers go in through one mapping.
    if (bytes > m_VboCapacity)
        m_VboCapacity = std::min<std::size_t>(std::max(bytes, m_VboCapacity * 2), 0x7FFFFFFFu);
    // The capacity covers the frame by now: 192 bytes asked to hold 224 become 384. The cap cannot
    // cut below the bytes needed, because the check above has already turned larger totals away.
    GL_CHECKED(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_VboCapacity), nullptr, GL_DYNAMIC_DRAW));
    void* mapped = nullptr;
    GL_CHECKED(mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (!mapped) {
        // The driver refused: no shapes this frame.
        m_WorldVertices = m_UiVertices = 0;
        return;
    }
    auto* out = static_cast<ShapeVertex*>(mapped);
    if (m_WorldVertices > 0)
        std::memcpy(out, world->vertices().data(), m_WorldVertices * sizeof(ShapeVertex));
    if (m_UiVertices > 0)
        std::memcpy(out + m_WorldVertices, ui->vertices().data(), m_UiVertices * sizeof(ShapeVertex));
    // OpenGL does not draw from a buffer that is still mapped this way, so this has to come before
    // either draw.
    GL_CHECKED(glUnmapBuffer(GL_ARRAY_BUFFER));
}

bool ShapeRenderer::draw(const glm::mat4& mvp, std::size_t first, std::size_t count)
{
    if (count == 0 || !m_Shader.isLinked())
        return false;
    m_Shader.bind();
    m_Shader.setUniformMat4f("u_MVP", mvp);
    m_Shader.setUniform4f("u_Color", 1.0f, 1.0f, 1.0f, 1.0f);
    GL_CHECKED(glBindVertexArray(m_Vao));
    GL_CHECKED(glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count)));
    ++m_LastDrawCalls;
    return true;
}

bool ShapeRenderer::drawWorld(const glm::mat4& mvp)
{
    return draw(mvp, 0, m_WorldVertices);
}

bool ShapeRenderer::drawUi(types::Vec2 windowSize)
{
    const glm::mat4 mvp = glm::ortho(0.0f, windowSize.x, 0.0f, windowSize.y, -1.0f, 1.0f);
    // The UI vertices follow the world's in the buffer: with 6 world and 12 UI vertices this draws
    // 12 starting at vertex 6.
    return draw(mvp, m_WorldVertices, m_UiVertices);
}

} // namespace velmora
