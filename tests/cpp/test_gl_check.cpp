// GL_CHECKED: one exact stderr line per failing call, nothing for errors that
// earlier, unchecked work left queued.
#include "GLTestContext.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

std::string expectedLine(unsigned code, const std::string& call, int line)
{
    return "[OpenGL Error] (" + std::to_string(code) + ") : " + call + " " + __FILE__ + " : "
           + std::to_string(line) + "\n";
}

// A scripted error queue standing in for the driver's, so that a single call
// can raise several errors (Mesa keeps only the first one).
std::deque<GLenum> g_FakeQueue;

GLenum APIENTRY fakeGetError()
{
    if (g_FakeQueue.empty())
        return GL_NO_ERROR;
    const GLenum code = g_FakeQueue.front();
    g_FakeQueue.pop_front();
    return code;
}

int raiseFakeErrors(GLenum first, GLenum second)
{
    g_FakeQueue.push_back(first);
    if (second != GL_NO_ERROR)
        g_FakeQueue.push_back(second);
    return 42;
}

class FakeErrorQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Saved = glad_glGetError;
        glad_glGetError = fakeGetError;
        g_FakeQueue.clear();
    }
    void TearDown() override { glad_glGetError = m_Saved; }

private:
    PFNGLGETERRORPROC m_Saved = nullptr;
};

TEST_F(FakeErrorQueue, OlderErrorsAreDrainedSilently)
{
    g_FakeQueue = {GL_INVALID_ENUM, GL_INVALID_VALUE};
    CaptureStderr();
    GL_CHECKED((void)0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(g_FakeQueue.empty());
}

TEST_F(FakeErrorQueue, TwoErrorsFromOneCallGiveOneLineAndTheSecondIsDrainedNextTime)
{
    int result = 0;
    CaptureStderr();
    GL_CHECKED(result = raiseFakeErrors(GL_INVALID_OPERATION, GL_INVALID_ENUM)); const int line = __LINE__;
    GL_CHECKED((void)0);
    EXPECT_EQ(GetCapturedStderr(),
              expectedLine(1282, "result = raiseFakeErrors(GL_INVALID_OPERATION, GL_INVALID_ENUM)", line));
    // The assignment stands: the wrapper never alters what the call returned.
    EXPECT_EQ(result, 42);
}

TEST(GLChecked, ReportsARealProvokedErrorWithCallFileAndLine)
{
    ASSERT_NE(velmora::testing::ensureGLContext(), nullptr);
    CaptureStderr();
    GL_CHECKED(glBindVertexArray(987654)); const int line = __LINE__;
    EXPECT_EQ(GetCapturedStderr(), expectedLine(1282, "glBindVertexArray(987654)", line));
}

TEST(GLChecked, SucceedingCallAfterUncheckedErrorPrintsNothing)
{
    ASSERT_NE(velmora::testing::ensureGLContext(), nullptr);
    glEnable(0xFFFF); // unchecked: leaves GL_INVALID_ENUM queued
    CaptureStderr();
    GL_CHECKED(glBindVertexArray(0));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GLChecked, IsUsableAsTheBodyOfAnUnbracedIf)
{
    int calls = 0;
    const bool skip = true;
    if (!skip)
        GL_CHECKED(++calls);
    else
        calls = 10;
    EXPECT_EQ(calls, 10);
}

} // namespace
