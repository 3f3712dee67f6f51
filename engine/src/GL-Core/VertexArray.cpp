// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: VertexArray and VertexLayout (implementation)
// ---------------------------------------------------------------------------
#include "VertexArray.h"

#include "GLCheck.h"
#include "VertexBuffer.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmora {

namespace {

// Bytes per component of the OpenGL vertex attribute types; 0 for others.
uint32_t componentSize(uint32_t type)
{
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT:
        return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_FIXED:
        return 4;
    case GL_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

} // namespace

void VertexLayout::pushFloat(uint32_t count)
{
    push(GL_FLOAT, count, false);
}

// Elements are packed without padding: each takes the current stride as its offset, then grows the
// stride by its own size. Two floats followed by four floats get offsets 0 and 8 and a stride of
// 24, which the vertex data must match.
void VertexLayout::push(uint32_t type, uint32_t count, bool normalized)
{
    const uint32_t size = componentSize(type);
    // An unknown type throws before the layout changes; a size of 0 would put the next element at
    // the same offset.
    if (size == 0)
        throw std::invalid_argument("[VertexLayout] Not a vertex component type: " + std::to_string(type));
    m_Elements.push_back({type, count, static_cast<uint8_t>(normalized ? GL_TRUE : GL_FALSE), m_Stride});
    m_Stride += count * size;
}

namespace {

void deleteVertexArray(uint32_t name)
{
    GL_CHECKED(glDeleteVertexArrays(1, &name));
}

} // namespace

VertexArray::VertexArray()
{
    uint32_t name = 0;
    GL_CHECKED(glGenVertexArrays(1, &name));
    m_RendererID = GLName(name, deleteVertexArray);
}

void VertexArray::bind() const
{
    GL_CHECKED(glBindVertexArray(m_RendererID));
}

void VertexArray::unbind() const
{
    GL_CHECKED(glBindVertexArray(0));
}

// Element i of the layout feeds attribute location i, so the push order must match the shader's
// locations. Each call starts again at 0, so a second call redefines the same attributes. The
// vertex array stays bound afterwards.
void VertexArray::addBuffer(const VertexBuffer& vb, const VertexLayout& layout)
{
    GL_CHECKED(glBindVertexArray(m_RendererID));
    // The attribute pointer calls record the array buffer bound at that moment, so this must come
    // before the loop.
    vb.bind();
    const auto& elements = layout.getElements();
    const GLsizei stride = static_cast<GLsizei>(layout.getStride());
    for (GLuint i = 0; i < static_cast<GLuint>(elements.size()); ++i) {
        const VertexLayoutElement& element = elements[i];
        // With a buffer bound, OpenGL reads this pointer as a byte offset into it.
        const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(element.offset));
        GL_CHECKED(glEnableVertexAttribArray(i));
        // Integer attributes must keep their integer values in the shader;
        // the float call would convert them.
        if (element.type == GL_INT || element.type == GL_UNSIGNED_INT)
            GL_CHECKED(glVertexAttribIPointer(i, element.count, element.type, stride, offset));
        else
            GL_CHECKED(glVertexAttribPointer(i, element.count, element.type, element.normalized, stride, offset));
    }
}

void VertexArray::release()
{
    m_RendererID.release();
}

} // namespace velmora
