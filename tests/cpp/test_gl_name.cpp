// GLName: the one release rule behind every GL owner, with a counting
// deleter instead of OpenGL.
#include "GL-Core/GLCheck.h"
#include "GL-Core/GLName.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velmora {
namespace {

std::vector<uint32_t> g_Deleted;

void countDelete(uint32_t name)
{
    g_Deleted.push_back(name);
}

// Restores the process-wide context state whatever a test does to it.
class GLNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Deleted.clear();
        m_Alive = g_GLContextAlive;
        m_Generation = g_GLContextGeneration;
        g_GLContextAlive = true;
        g_GLContextThread = std::this_thread::get_id();
    }
    void TearDown() override
    {
        g_GLContextAlive = m_Alive;
        g_GLContextGeneration = m_Generation;
    }

private:
    bool m_Alive = false;
    uint32_t m_Generation = 0;
};

TEST_F(GLNameTest, MovesHandOverAndEachNameIsDeletedOnce)
{
    {
        GLName a(7, countDelete);
        GLName b(std::move(a));
        EXPECT_EQ(a.get(), 0u);
        EXPECT_EQ(b.get(), 7u);
        GLName c(8, countDelete);
        c = std::move(b); // 8 goes now, 7 lives on in c
        EXPECT_EQ(g_Deleted, (std::vector<uint32_t>{8}));
        c.release();
        c.release();
        EXPECT_EQ(c.get(), 0u);
    }
    EXPECT_EQ(g_Deleted, (std::vector<uint32_t>{8, 7}));
}

TEST_F(GLNameTest, NothingIsDeletedOutsideTheContextThatMadeTheName)
{
    {
        GLName old(3, countDelete);
        ++g_GLContextGeneration; // a quit and a new init
        GLName dead(4, countDelete);
        g_GLContextAlive = false;
    }
    EXPECT_TRUE(g_Deleted.empty());
    GLName none;
    none.release(); // no deleter, no name: nothing to do
    EXPECT_TRUE(g_Deleted.empty());
}

} // namespace
} // namespace velmora
