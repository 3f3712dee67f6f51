// The release rule shared by every GL object owner: delete only while the
// context is alive, exactly once, and moves hand the name over; and a whole
// world released on a thread without the context makes no call at all.
#include "GLSpy.h"
#include "GLTestContext.h"
#include "WorldFixture.h"

#include "GL-Core/IndexBuffer.h"
#include "GL-Core/Shader.h"
#include "GL-Core/Texture.h"
#include "GL-Core/VertexArray.h"
#include "GL-Core/VertexBuffer.h"
#include "Text/TextRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// While alive, every OpenGL entry point an owner's release or destructor
// could reach (including the error query of GL_CHECKED) only counts calls.
int g_Calls = 0;

class CallCounter {
public:
    CallCounter()
        : m_DeleteBuffers(glad_glDeleteBuffers), m_DeleteProgram(glad_glDeleteProgram),
          m_DeleteTextures(glad_glDeleteTextures), m_DeleteVertexArrays(glad_glDeleteVertexArrays),
          m_BindBuffer(glad_glBindBuffer), m_UseProgram(glad_glUseProgram), m_BindTexture(glad_glBindTexture),
          m_ActiveTexture(glad_glActiveTexture), m_BindVertexArray(glad_glBindVertexArray),
          m_GetError(glad_glGetError)
    {
        g_Calls = 0;
        glad_glDeleteBuffers = [](GLsizei, const GLuint*) { ++g_Calls; };
        glad_glDeleteProgram = [](GLuint) { ++g_Calls; };
        glad_glDeleteTextures = [](GLsizei, const GLuint*) { ++g_Calls; };
        glad_glDeleteVertexArrays = [](GLsizei, const GLuint*) { ++g_Calls; };
        glad_glBindBuffer = [](GLenum, GLuint) { ++g_Calls; };
        glad_glUseProgram = [](GLuint) { ++g_Calls; };
        glad_glBindTexture = [](GLenum, GLuint) { ++g_Calls; };
        glad_glActiveTexture = [](GLenum) { ++g_Calls; };
        glad_glBindVertexArray = [](GLuint) { ++g_Calls; };
        glad_glGetError = []() -> GLenum {
            ++g_Calls;
            return GL_NO_ERROR;
        };
    }
    ~CallCounter()
    {
        glad_glDeleteBuffers = m_DeleteBuffers;
        glad_glDeleteProgram = m_DeleteProgram;
        glad_glDeleteTextures = m_DeleteTextures;
        glad_glDeleteVertexArrays = m_DeleteVertexArrays;
        glad_glBindBuffer = m_BindBuffer;
        glad_glUseProgram = m_UseProgram;
        glad_glBindTexture = m_BindTexture;
        glad_glActiveTexture = m_ActiveTexture;
        glad_glBindVertexArray = m_BindVertexArray;
        glad_glGetError = m_GetError;
    }
    CallCounter(const CallCounter&) = delete;
    CallCounter& operator=(const CallCounter&) = delete;

private:
    PFNGLDELETEBUFFERSPROC m_DeleteBuffers;
    PFNGLDELETEPROGRAMPROC m_DeleteProgram;
    PFNGLDELETETEXTURESPROC m_DeleteTextures;
    PFNGLDELETEVERTEXARRAYSPROC m_DeleteVertexArrays;
    PFNGLBINDBUFFERPROC m_BindBuffer;
    PFNGLUSEPROGRAMPROC m_UseProgram;
    PFNGLBINDTEXTUREPROC m_BindTexture;
    PFNGLACTIVETEXTUREPROC m_ActiveTexture;
    PFNGLBINDVERTEXARRAYPROC m_BindVertexArray;
    PFNGLGETERRORPROC m_GetError;
};

// As after the application's shutdown, for one scope.
class ContextGone {
public:
    ContextGone() { velmora::g_GLContextAlive = false; }
    ~ContextGone() { velmora::g_GLContextAlive = true; }
};

// As after a quit and a new init: a context is alive again, but another one,
// in which the old names may already belong to other objects.
class NextContext {
public:
    NextContext() { ++velmora::g_GLContextGeneration; }
    ~NextContext() { --velmora::g_GLContextGeneration; }
};

// How to make each owner with a live name, and how to ask OpenGL whether a
// name still names an object.
struct VertexBufferOwner {
    using Type = velmora::VertexBuffer;
    static Type make() { return Type(nullptr, 16, GL_STATIC_DRAW); }
    static bool exists(GLuint id) { return glIsBuffer(id) == GL_TRUE; }
};
struct IndexBufferOwner {
    using Type = velmora::IndexBuffer;
    static Type make() { return Type(nullptr, 6, GL_DYNAMIC_DRAW); }
    static bool exists(GLuint id) { return glIsBuffer(id) == GL_TRUE; }
};
struct VertexArrayOwner {
    using Type = velmora::VertexArray;
    static Type make()
    {
        Type va; // a vertex array only becomes an object once bound
        va.bind();
        va.unbind();
        return va;
    }
    static bool exists(GLuint id) { return glIsVertexArray(id) == GL_TRUE; }
};
struct ShaderOwner {
    using Type = velmora::Shader;
    static Type make() { return Type("@embed/Shaders/Basic"); }
    static bool exists(GLuint id) { return glIsProgram(id) == GL_TRUE; }
};
struct TextureOwner {
    using Type = velmora::Texture;
    static Type make()
    {
        Type texture;
        texture.load("@embed/Textures/Default");
        return texture;
    }
    static bool exists(GLuint id) { return glIsTexture(id) == GL_TRUE; }
};

template <typename Owner>
class OwnerRelease : public ::testing::Test {
protected:
    using Type = typename Owner::Type;
    void SetUp() override
    {
        ASSERT_NE(velmora::testing::ensureGLContext(), nullptr);
        CaptureStderr();
    }
    void TearDown() override { EXPECT_EQ(GetCapturedStderr(), "") << "no OpenGL error on the way"; }
};

using Owners = ::testing::Types<VertexBufferOwner, IndexBufferOwner, VertexArrayOwner, ShaderOwner, TextureOwner>;
TYPED_TEST_SUITE(OwnerRelease, Owners);

TYPED_TEST(OwnerRelease, AfterTheContextIsGoneReleaseAndDestructionMakeNoCall)
{
    auto owner = std::make_unique<typename TestFixture::Type>(TypeParam::make());
    const GLuint id = owner->getRendererID();
    ASSERT_NE(id, 0u);
    {
        ContextGone gone;
        CallCounter counter;
        owner->release();
        owner.reset();
        EXPECT_EQ(g_Calls, 0);
    }
    // The name was left alone (here the context in fact lives on).
    EXPECT_TRUE(TypeParam::exists(id));
}

TYPED_TEST(OwnerRelease, AnOwnerFromAnEarlierContextLeavesTheNextContextsNamesAlone)
{
    using Type = typename TestFixture::Type;
    auto owner = std::make_unique<Type>(TypeParam::make());
    const GLuint id = owner->getRendererID();
    {
        NextContext next;
        CallCounter counter;
        auto moved = std::make_unique<Type>(std::move(*owner)); // the context travels with the name
        moved->release();
        moved.reset();
        owner.reset();
        EXPECT_EQ(g_Calls, 0);
    }
    EXPECT_TRUE(TypeParam::exists(id));
}

TYPED_TEST(OwnerRelease, ReleaseDeletesOnceThenIsANoOp)
{
    auto owner = std::make_unique<typename TestFixture::Type>(TypeParam::make());
    const GLuint id = owner->getRendererID();
    ASSERT_TRUE(TypeParam::exists(id));
    owner->release();
    EXPECT_EQ(owner->getRendererID(), 0u);
    EXPECT_FALSE(TypeParam::exists(id));

    CallCounter counter;
    owner->release();
    owner.reset();
    EXPECT_EQ(g_Calls, 0);
}

TYPED_TEST(OwnerRelease, MovesHandOverTheNameAndAssignmentReleasesTheOldOne)
{
    using Type = typename TestFixture::Type;
    Type first = TypeParam::make();
    const GLuint firstId = first.getRendererID();

    Type second(std::move(first));
    EXPECT_EQ(first.getRendererID(), 0u);
    EXPECT_EQ(second.getRendererID(), firstId);

    Type third = TypeParam::make();
    const GLuint thirdId = third.getRendererID();
    ASSERT_NE(thirdId, firstId);
    third = std::move(second);
    EXPECT_EQ(second.getRendererID(), 0u);
    EXPECT_EQ(third.getRendererID(), firstId);
    EXPECT_FALSE(TypeParam::exists(thirdId));
    EXPECT_TRUE(TypeParam::exists(firstId));

    {
        CallCounter counter;
        first.release();
        second.release();
        EXPECT_EQ(g_Calls, 0) << "moved-from owners hold nothing";
    }
    third.release();
    EXPECT_FALSE(TypeParam::exists(firstId));
}

// An Application collected on another thread releases its world there, where
// the context is not current: every part must let its names go without a
// call (each would reach no context), the renderer's unbinding included.
TEST(WorldRelease, OnAThreadWithoutTheContextMakesNoOpenGLCall)
{
    using namespace velmora;
    ASSERT_NE(velmora::testing::ensureGLContext(), nullptr);
    auto context = std::make_shared<WorldContext>();
    context->m_Materials.loadNoTexture();
    auto scene = std::make_shared<Scene>(context, 0);
    scene->spawnObject(makeQuadAsset(5, 5), makeSpriteMaterial("@embed/Shaders/Basic", false), {0, 0}, 0);
    scene->spawnObject(makeQuadAsset(5, 5), makeSpriteMaterial("@embed/Shaders/Texture", true), {9, 0}, 1);
    auto text = std::make_unique<TextRenderer>("@embed/Font/Default", 64);

    int calls = -1;
    std::thread elsewhere([&] {
        velmora::testing::GLSpy<&glad_glGetError> spy; // every engine call checks the error queue
        scene->clear();
        context->m_Meshes.clear();
        context->m_Materials.clear();
        context->m_Renderer.shutdown();
        scene.reset();
        context.reset();
        text.reset();
        calls = spy.calls();
    });
    elsewhere.join();
    EXPECT_EQ(calls, 0);
}

} // namespace
