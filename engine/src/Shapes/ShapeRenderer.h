// ---------------------------------------------------------------------------
// Velmora :: Shapes :: ShapeRenderer
//
// Draws a frame's shapes: the active scene's through its camera and the
// active UI layer's in framebuffer pixels (origin bottom-left). Both lists
// go into one vertex buffer in one upload; each layer is then at most one
// draw call of plain triangles, with the built-in untextured program
// (colour comes with the vertices).
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/Shader.h"
#include "Shapes/ShapeList.h"
#include "Types/Vec2.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>

namespace velmora {

class ShapeRenderer {
public:
    // Needs a current OpenGL context.
    ShapeRenderer();
    ~ShapeRenderer();

    ShapeRenderer(const ShapeRenderer&) = delete;
    ShapeRenderer& operator=(const ShapeRenderer&) = delete;

    // Copies both lists (either may be null) into the buffer, world first.
    void upload(const ShapeList* world, const ShapeList* ui);
    // Draw what upload() took: false, with no OpenGL call, when that layer
    // has no shapes.
    bool drawWorld(const glm::mat4& mvp);
    bool drawUi(types::Vec2 windowSize);

    // What the latest frame did, for tests and benchmarks.
    uint32_t getLastDrawCalls() const { return m_LastDrawCalls; }
    std::size_t getWorldVertexCount() const { return m_WorldVertices; }
    std::size_t getUiVertexCount() const { return m_UiVertices; }
    uint32_t getVertexBufferID() const { return m_Vbo; }

private:
    bool draw(const glm::mat4& mvp, std::size_t first, std::size_t count);

    Shader m_Shader;
    uint32_t m_Vao = 0;
    uint32_t m_Vbo = 0;
    std::size_t m_VboCapacity = 0; // bytes allocated for m_Vbo
    uint32_t m_ContextGeneration = 0;
    std::size_t m_WorldVertices = 0;
    std::size_t m_UiVertices = 0;
    uint32_t m_LastDrawCalls = 0;
};

} // namespace velmora
