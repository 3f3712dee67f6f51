// VertexBuffer, IndexBuffer, VertexLayout and VertexArray against a real
// context: what ends up in the buffers and in the attribute state.
#include "GLTestContext.h"

#include "GL-Core/IndexBuffer.h"
#include "GL-Core/VertexArray.h"
#include "GL-Core/VertexBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using velmora::IndexBuffer;
using velmora::VertexArray;
using velmora::VertexBuffer;
using velmora::VertexLayout;

// Fixture for the tests that issue OpenGL calls. The VertexLayout tests further down use plain
// TEST instead, since strides and offsets are computed without asking for a context.
class Buffers : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no GL call of a test runs when
    // there is no context.
    void SetUp() override { ASSERT_NE(velmora::testing::ensureGLContext(), nullptr); }
    // OpenGL keeps an error flag set until it is read, so an invalid call anywhere in a test body
    // still shows up here.
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    // Queries whichever buffer is bound to target, not a named one, so the caller must have the
    // right buffer bound.
    static GLint bufferParameter(GLenum target, GLenum name)
    {
        // A query that fails leaves the variable untouched; -1 keeps that apart from a real size
        // of 0.
        GLint value = -1;
        glGetBufferParameteriv(target, name, &value);
        return value;
    }
};

TEST_F(Buffers, EmptyVertexBufferUpdatedWith64BytesHoldsThem)
{
    VertexBuffer vb(nullptr, 0, GL_STATIC_DRAW);
    ASSERT_NE(vb.getRendererID(), 0u);
    // Relies on the constructor leaving the new buffer bound, as nothing in the test has bound it.
    EXPECT_EQ(bufferParameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 0);

    std::array<uint8_t, 64> bytes{};
    // The step of 7 is odd, so the 64 values all differ even after wrapping (i = 36 gives 255, i =
    // 37 gives 262, stored as 6). A shifted or partial upload therefore cannot compare equal.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    glBindBuffer(GL_ARRAY_BUFFER, 0); // update() must bind for itself
    vb.update(bytes.data(), static_cast<uint32_t>(bytes.size()));

    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), vb.getRendererID());
    EXPECT_EQ(bufferParameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 64);
    // The buffer was created with GL_STATIC_DRAW: update() is expected to change the usage,
    // whereas an index buffer keeps its own.
    EXPECT_EQ(bufferParameter(GL_ARRAY_BUFFER, GL_BUFFER_USAGE), GL_DYNAMIC_DRAW);
    std::array<uint8_t, 64> stored{};
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 64, stored.data());
    EXPECT_EQ(stored, bytes);
}

TEST_F(Buffers, IndexBufferUpdateKeepsTheConstructionUsage)
{
    // The element buffer binding is vertex array state.
    VertexArray va;
    va.bind();
    IndexBuffer ib(nullptr, 0, GL_STREAM_DRAW);
    EXPECT_EQ(ib.getCount(), 0u);

    // The last index has four different bytes, so cutting indices to 16 bits or swapping bytes
    // would show in the comparison.
    const std::array<uint32_t, 6> indices{0, 1, 2, 2, 3, 0x01020304};
    // Takes a number of indices, not bytes as the vertex buffer's update() does: 6 indices of 4
    // bytes give the size of 24 checked below.
    ib.update(indices.data(), static_cast<uint32_t>(indices.size()));

    EXPECT_EQ(ib.getCount(), 6u);
    GLint bound = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), ib.getRendererID());
    EXPECT_EQ(bufferParameter(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE), 24);
    EXPECT_EQ(bufferParameter(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_USAGE), GL_STREAM_DRAW);
    std::array<uint32_t, 6> stored{};
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 24, stored.data());
    EXPECT_EQ(stored, indices);
    va.unbind();
}

TEST(VertexLayout, FloatPushesLineUpAttributesAtTheRunningStride)
{
    VertexLayout layout;
    EXPECT_EQ(layout.getStride(), 0u);
    layout.pushFloat(2);
    layout.pushFloat(2);
    layout.pushFloat(4);

    // (2 + 2 + 4) floats of 4 bytes make 32. Each offset is the stride before that push: 0, 8, 16.
    EXPECT_EQ(layout.getStride(), 32u);
    const auto& elements = layout.getElements();
    // Fatal, because the loop indexes three elements without a further check.
    ASSERT_EQ(elements.size(), 3u);
    const uint32_t counts[] = {2, 2, 4};
    const uint32_t offsets[] = {0, 8, 16};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(elements[i].type, static_cast<uint32_t>(GL_FLOAT));
        EXPECT_EQ(elements[i].count, counts[i]);
        EXPECT_EQ(elements[i].normalized, 0);
        EXPECT_EQ(elements[i].offset, offsets[i]);
    }
}

TEST(VertexLayout, OtherComponentTypesAreSizedAsTheirOpenGLType)
{
    VertexLayout layout;
    layout.push(GL_UNSIGNED_BYTE, 4, true); // 4 bytes
    layout.push(GL_SHORT, 3, false);        // 6 bytes
    layout.push(GL_UNSIGNED_INT, 1, false); // 4 bytes
    layout.pushFloat(1);

    // 4 + 6 + 4 + 4, packed without padding: the unsigned int starts at 10, which is not a
    // multiple of its size.
    EXPECT_EQ(layout.getStride(), 18u);
    const auto& elements = layout.getElements();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].normalized, 1);
    EXPECT_EQ(elements[1].offset, 4u);
    EXPECT_EQ(elements[2].offset, 10u);
    EXPECT_EQ(elements[3].offset, 14u);
    // A valid OpenGL enum that is no component type must be refused, not given some size.
    EXPECT_THROW(layout.push(GL_TEXTURE_2D, 1, false), std::invalid_argument);
}

// What a vertex array records for one attribute.
struct AttribState {
    // The order matters: the expected values in the test table are brace-initialised by position.
    GLint enabled, size, type, normalized, integer, stride;
    uintptr_t offset;
};

// Reads from the vertex array bound at the moment, so the one under test must still be bound.
AttribState readAttrib(GLuint index)
{
    AttribState s{};
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &s.enabled);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &s.size);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &s.type);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &s.normalized);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &s.integer);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &s.stride);
    void* pointer = nullptr;
    // With a vertex buffer attached, OpenGL hands the byte offset back in the form of a pointer.
    glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    s.offset = reinterpret_cast<uintptr_t>(pointer);
    return s;
}

struct AttribCase {
    const char* name;
    std::vector<velmora::VertexLayoutElement> pushes; // type, count, normalized; offset unused
    // Indexed by attribute number, which is the position of the push in the layout.
    std::vector<AttribState> expected;
};

// Only type, count and normalized are passed on; the layout works out the offsets itself.
VertexLayout makeLayout(const std::vector<velmora::VertexLayoutElement>& pushes)
{
    VertexLayout layout;
    for (const auto& p : pushes) {
        // Plain floats go through pushFloat() so that both ways of adding an element are covered;
        // a normalised float would take push().
        if (p.type == GL_FLOAT && !p.normalized)
            layout.pushFloat(p.count);
        else
            layout.push(p.type, p.count, p.normalized != 0);
    }
    return layout;
}

TEST_F(Buffers, AddBufferSetsOnePointerPerElementWithTheRightCall)
{
    // In the second case the stride is 4 + 4 + 8 = 16, with offsets 0, 4 and 8. Its first push
    // asks for normalisation, yet 0 is expected back.
    const std::vector<AttribCase> cases = {
        {"renderer layout",
         {{GL_FLOAT, 2, 0, 0}, {GL_FLOAT, 2, 0, 0}, {GL_FLOAT, 4, 0, 0}},
         {{1, 2, GL_FLOAT, 0, 0, 32, 0}, {1, 2, GL_FLOAT, 0, 0, 32, 8}, {1, 4, GL_FLOAT, 0, 0, 32, 16}}},
        // The integer call keeps integers integer and has no normalisation;
        // bytes go through the float call and keep their normalisation flag.
        {"integer and byte",
         {{GL_UNSIGNED_INT, 1, 1, 0}, {GL_UNSIGNED_BYTE, 4, 1, 0}, {GL_INT, 2, 0, 0}},
         {{1, 1, GL_UNSIGNED_INT, 0, 1, 16, 0}, {1, 4, GL_UNSIGNED_BYTE, 1, 0, 16, 4}, {1, 2, GL_INT, 0, 1, 16, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 64 bytes without contents are enough, as only attribute state is read and nothing is
        // drawn.
        VertexBuffer vb(nullptr, 64, GL_STATIC_DRAW);
        VertexArray va;
        const VertexLayout layout = makeLayout(c.pushes);
        // Both bindings are cleared so that the checks below can only pass if addBuffer() binds
        // the array and the buffer itself.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        va.addBuffer(vb, layout);

        GLint boundArray = 0, boundBuffer = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundArray);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &boundBuffer);
        EXPECT_EQ(static_cast<GLuint>(boundArray), va.getRendererID());
        EXPECT_EQ(static_cast<GLuint>(boundBuffer), vb.getRendererID());
        for (GLuint i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            const AttribState got = readAttrib(i);
            const AttribState& want = c.expected[i];
            EXPECT_EQ(got.enabled, want.enabled);
            EXPECT_EQ(got.size, want.size);
            EXPECT_EQ(got.type, want.type);
            EXPECT_EQ(got.normalized, want.normalized);
            EXPECT_EQ(got.integer, want.integer);
            EXPECT_EQ(got.stride, want.stride);
            EXPECT_EQ(got.offset, want.offset);
        }
        // The attribute just past the last one must stay disabled, which catches an extra enable.
        // The vertex array is new for each case, so nothing carries over from the previous one.
        EXPECT_EQ(readAttrib(static_cast<GLuint>(c.expected.size())).enabled, 0);
        va.unbind();
    }
}

} // namespace
