// Long runs: the tables that play touches stay the size of what is alive,
// not of how long the game has been running.
#include "Collision/SpatialGrid.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using velmora::Object;
using velmora::Scene;
using velmora::collision::AABB;
using velmora::collision::CollisionManager;
using velmora::collision::SpatialGrid;

namespace {

AABB box(float x, float y, float hw, float hh)
{
    return AABB{{x, y}, hw, hh};
}

class LongRun : public velmora::testing::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        scene = makeScene(3);
    }

    std::shared_ptr<Object> body(float x, float y)
    {
        auto obj = spawn(*scene, x, y, 0, false, 4, 4);
        obj->addCollisionBox(0, 0, 4, 4);
        return obj;
    }

    CollisionManager& manager() { return scene->m_Collisions; }

    std::shared_ptr<Scene> scene;
};

} // namespace

TEST(SpatialGridLongRun, PagesFollowWhatIsFiledNotWhereThingsWent)
{
    SpatialGrid grid;
    // One id walking across 20 000 cells, and a crowd coming and going.
    for (int step = 0; step < 20000; ++step) {
        grid.refile(1, grid.cellRange(box(step * 12.0f + 6, 6, 5, 5)), true);
        grid.insert(1000 + step, box(-step * 12.0f, 500, 5, 5));
        if (step >= 10)
            grid.remove(1000 + step - 10);
    }
    // Alive: a page or two for the walker and a few for the crowd (plus the sweep's slack).
    EXPECT_LT(grid.pageCount(), 1024u);
    EXPECT_EQ(grid.query(box(19999 * 12.0f + 6, 6, 1, 1)), (std::vector<uint32_t>{1}));
    const std::vector<uint32_t> crowd = grid.query(box(-19995 * 12.0f, 500, 1, 1));
    EXPECT_NE(std::find(crowd.begin(), crowd.end(), 1000u + 19995), crowd.end());

    for (int step = 19990; step < 20000; ++step)
        grid.remove(1000 + step);
    grid.remove(1);
    EXPECT_EQ(grid.idsKept(), 0u);
    EXPECT_TRUE(grid.query(box(0, 0, 1e9f, 1e9f)).empty());
}

TEST_F(LongRun, GridPagesGoWhenTheirObjectsDie)
{
    std::vector<std::shared_ptr<Object>> alive;
    for (int frame = 0; frame < 400; ++frame) {
        for (int i = 0; i < 10; ++i)
            alive.push_back(body(frame * 40.0f + i, frame * -25.0f));
        for (auto& obj : alive)
            obj->move(13, 7);
        while (alive.size() > 30) {
            alive.front()->kill();
            alive.erase(alive.begin());
        }
        manager().beginFrame();
    }
    EXPECT_LT(manager().m_Grid.pageCount(), 1024u);
    for (auto& obj : alive)
        obj->kill();
    manager().beginFrame();
    EXPECT_TRUE(manager().m_Grid.m_ObjectCells.empty());
    EXPECT_EQ(manager().m_Grid.idsKept(), 0u);
}

TEST_F(LongRun, SceneThatIsNotDrawnKeepsNoListOfTheDead)
{
    auto stays = body(0, 0);
    manager().beginFrame();
    scene->m_Inactive = true;
    // No beginFrame from here on: the application draws another scene.
    for (int i = 0; i < 5000; ++i)
        body(static_cast<float>(i), 0)->kill();
    EXPECT_LT(manager().m_Moved.size(), 200u);
    EXPECT_NE(manager().findBoxes(stays->getId()), nullptr);

    // Chosen again, the grid still ends up right.
    scene->m_Inactive = false;
    auto late = body(100, 100);
    manager().beginFrame();
    EXPECT_TRUE(manager().m_Grid.contains(stays->getId()));
    EXPECT_TRUE(manager().m_Grid.contains(late->getId()));
    EXPECT_EQ(manager().m_Grid.m_ObjectCells.size(), 2u);
}

TEST_F(LongRun, HitListsOfASceneThatIsNotDrawnLastOneFrame)
{
    auto a = body(0, 0);
    auto b = body(3, 0);
    manager().beginFrame();
    scene->m_Inactive = true;
    for (int frame = 0; frame < 50; ++frame) {
        CollisionManager::nextFrame();
        EXPECT_EQ(a->isColliding().size(), 1u);
        // A second look within the frame adds to the list, as in a drawn scene.
        EXPECT_EQ(a->isColliding().size(), 2u);
    }
    EXPECT_EQ(manager().findHits(a->getId())->size(), 2u);
}
