// Collision: the two box tests, the grid, hit queries across frames, push-out
// scenarios, and push-out (and the grid's updates) checked against the plain
// procedures on randomised scenes.
#include "WorldFixture.h"

#include "Collision/AABB.h"
#include "Collision/CollisionManager.h"
#include "Collision/SpatialGrid.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

namespace velmora {
namespace {

using namespace collision;
using types::Vec2;
using CollisionTest = testing::WorldTest;

AABB box(float x, float y, float w, float h)
{
    return AABB{{x, y}, w, h};
}

// --- the two tests ----------------------------------------------------------

struct GeometryCase {
    const char* name;
    AABB a, b;
    bool collision;
    Direction direction;
    bool pushed;
    Vec2 push;
};

TEST(CollisionGeometry, HitTestAndPenetrationTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const GeometryCase cases[] = {
        {"edges touch: hit, no push", box(0, 0, 1, 1), box(2, 0, 1, 1), true, Left, false, {}},
        {"above, shallow", box(0, 1.5f, 1, 1), box(0, 0, 1, 1), true, Bottom, true, {0, 0.5f}},
        {"same centre: equal overlaps count as vertical", box(0, 0, 1, 1), box(0, 0, 1, 1), true, Top, true, {0, -2}},
        {"to the right, x overlap smaller", box(3, 0, 2, 2), box(0, 0, 2, 2), true, Right, true, {1, 0}},
        {"to the left", box(-3, 0.5f, 2, 2), box(0, 0, 2, 2), true, Left, true, {-1, 0}},
        {"below", box(0.5f, -3, 2, 2), box(0, 0, 2, 2), true, Top, true, {0, -1}},
        {"corners touch, A above", box(2, 2, 1, 1), box(0, 0, 1, 1), true, Bottom, false, {}},
        {"apart", box(5, 0, 1, 1), box(0, 0, 1, 1), false, Top, false, {}},
        {"NaN touches nothing", box(nan, 0, 1, 1), box(0, 0, 1, 1), false, Top, false, {}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Hit hit = hitTest(c.a, c.b);
        EXPECT_EQ(hit.collision, c.collision);
        EXPECT_EQ(hit.direction, c.direction);
        // Both boxes are reported, hit or not.
        EXPECT_EQ(std::memcmp(&hit.A, &c.a, sizeof(AABB)), 0);
        EXPECT_EQ(std::memcmp(&hit.B, &c.b, sizeof(AABB)), 0);

        // The same boxes as local boxes on objects: same answer.
        const Penetration pen = penetration(box(0, 0, c.a.width, c.a.height), c.a.pos,
                                            box(1, -1, c.b.width, c.b.height), {c.b.pos.x - 1, c.b.pos.y + 1});
        EXPECT_EQ(pen.hit, c.pushed);
        EXPECT_EQ(pen.push.x, c.push.x);
        EXPECT_EQ(pen.push.y, c.push.y);
    }
}

// --- the grid ---------------------------------------------------------------

TEST(SpatialGridTest, InsertFilesRowsThenColumnsWithFloorDivision)
{
    SpatialGrid grid;
    // x from -1 to 13 -> columns -1..1; y from 11 to 13 -> rows 0..1.
    grid.insert(7, box(6, 12, 7, 1));
    EXPECT_TRUE(grid.m_ObjectCells.at(7) == (CellRange{-1, 1, 0, 1}));
    EXPECT_EQ(grid.m_Cells.size(), 6u);
    for (const CellKey key : {CellKey{-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}})
        EXPECT_EQ(grid.m_Cells.at(key), std::vector<uint32_t>{7}) << key.x << ", " << key.y;
    // Within a cell, ids come in insertion order.
    grid.insert(9, box(-6, 1, 1, 1));
    grid.insert(8, box(6, 12, 7, 1));
    EXPECT_EQ(grid.m_Cells.at(CellKey{-1, 0}), (std::vector<uint32_t>{7, 9, 8}));
    EXPECT_EQ(grid.query(box(6, 12, 7, 1)), (std::vector<uint32_t>{7, 9, 8}));
}

TEST(SpatialGridTest, QueryListsEachIdOnceInOrderOfFirstAppearance)
{
    SpatialGrid grid;
    grid.insert(3, box(18, 6, 6, 6));    // cells (1,0) and (2,0) (x 12..24 touches column 2)
    grid.insert(1, box(6, 6, 5, 5));     // cell (0,0)
    grid.insert(2, box(6, 18, 12, 5));   // row 1, columns -1..1
    grid.insert(4, box(500, 500, 1, 1)); // far away
    EXPECT_EQ(grid.query(box(12, 12, 11, 11)), (std::vector<uint32_t>{1, 3, 2}));
    EXPECT_TRUE(grid.query(box(-100, -100, 1, 1)).empty());

    // Removal takes an id out of all its cells and skips unknown ids; emptied
    // cells stay as entries.
    const std::size_t cells = grid.m_Cells.size();
    grid.removeIds({3, 99});
    EXPECT_EQ(grid.query(box(12, 12, 11, 11)), (std::vector<uint32_t>{1, 2}));
    EXPECT_FALSE(grid.contains(3));
    EXPECT_EQ(grid.m_Cells.size(), cells);
    EXPECT_TRUE(grid.m_Cells.at(CellKey{2, 0}).empty());
}

TEST(SpatialGridTest, HugeAndNonFiniteBoxesAreFoundWithoutFillingTheWorld)
{
    const float inf = std::numeric_limits<float>::infinity();
    SpatialGrid grid;
    grid.insert(1, box(0, 0, 1, 1));
    grid.insert(2, box(0, -50, 1e9f, 10));   // a "floor" across the world
    grid.insert(3, box(0, 0, inf, 1));
    grid.insert(4, box(std::nanf(""), 0, 1, 1));
    EXPECT_LT(grid.m_Cells.size(), 10u);
    EXPECT_EQ(grid.query(box(1e6f, -45, 1, 1)), (std::vector<uint32_t>{2}));
    EXPECT_EQ(grid.query(box(0, 0, 1, 1)), (std::vector<uint32_t>{1, 3}));
    // A query larger than the grid walks the cells that exist.
    EXPECT_EQ(grid.query(box(0, 0, 1e9f, 1e9f)), (std::vector<uint32_t>{1, 2, 3}));
    grid.removeIds({2, 3});
    EXPECT_EQ(grid.query(box(0, 0, 1e9f, 1e9f)), (std::vector<uint32_t>{1}));
}

// --- the manager on a scene -------------------------------------------------

class Boxes : public CollisionTest {
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        scene = makeScene(0);
    }

    // A sprite with one box covering it.
    std::shared_ptr<Object> body(float x, float y, float hw, float hh)
    {
        auto object = spawn(*scene, x, y, 0, false, hw, hh);
        object->addCollisionBox(0, 0, hw, hh);
        return object;
    }

    CollisionManager& manager() { return scene->m_Collisions; }

    std::shared_ptr<Scene> scene;
};

void expectAt(const Object& object, float x, float y)
{
    EXPECT_EQ(object.getPos().x, x);
    EXPECT_EQ(object.getPos().y, y);
}

TEST_F(Boxes, BoundsEncloseEveryBoxAtTheCurrentPosition)
{
    auto object = spawn(*scene, 10, 20);
    object->addCollisionBox(-2, 0, 1, 1);
    object->addCollisionBox(3, 1, 2, 4);
    const AABB bounds = manager().getBounds(object->getId());
    // x from 7 to 15, y from 17 to 25.
    EXPECT_EQ(bounds.pos.x, 11.0f);
    EXPECT_EQ(bounds.pos.y, 21.0f);
    EXPECT_EQ(bounds.width, 4.0f);
    EXPECT_EQ(bounds.height, 4.0f);
    EXPECT_THROW(manager().getBounds(spawn(*scene, 0, 0)->getId()), std::out_of_range);
}

TEST_F(Boxes, CollidesWithFindsTheFirstTouchingPairAndNeedsBoxesOnBoth)
{
    auto a = spawn(*scene, 0, 0);
    a->addCollisionBox(-20, 0, 1, 1);
    a->addCollisionBox(0, 0, 1, 1);
    auto b = body(2, 0, 1, 1);
    EXPECT_TRUE(a->collidesWith(*b));
    const Hit hit = manager().collidesWith(a->getId(), b->getId());
    EXPECT_EQ(hit.A.pos.x, 0.0f); // the second box of a
    EXPECT_EQ(hit.direction, Left);

    auto bare = spawn(*scene, 0, 0);
    try {
        a->collidesWith(*bare);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "[Collision Manager] Cannot check for collision between the two objects, at least "
                                   "one has no collision bounds");
    }
    // An object of another scene never matches; a dead one answers false.
    auto other = makeScene(1);
    auto stranger = spawn(*other, 0, 0);
    stranger->addCollisionBox(0, 0, 5, 5);
    EXPECT_FALSE(a->collidesWith(*stranger));
    b->kill();
    EXPECT_FALSE(a->collidesWith(*b));
    EXPECT_FALSE(b->collidesWith(*a));
}

TEST_F(Boxes, IsCollidingAccumulatesWithinAFrameAndStartsAfreshNextFrame)
{
    auto player = body(0, 0, 2, 2);
    auto wall = body(4, 0, 2, 2);   // edges touch: a hit
    auto far = body(100, 0, 2, 2);
    manager().beginFrame();

    std::vector<Hit> hits = player->isColliding();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_TRUE(hits[0].collision);
    EXPECT_EQ(hits[0].direction, Left);
    EXPECT_EQ(hits[0].B.pos.x, 4.0f);
    EXPECT_EQ(player->isColliding().size(), 2u); // the first call's hit again, then this one's

    manager().beginFrame();
    EXPECT_EQ(player->isColliding().size(), 1u);

    // Nothing near: one empty hit.
    hits = far->isColliding();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FALSE(hits[0].collision);
    EXPECT_EQ(hits[0].direction, Top);
    EXPECT_EQ(hits[0].A.width, 0.0f);

    // Killed while the scene lives: no boxes left to ask with.
    wall->kill();
    EXPECT_THROW(wall->isColliding(), std::out_of_range);
}

TEST_F(Boxes, TheGridShowsFrameStartCellsUntilTheNextFrame)
{
    auto a = body(0, 0, 2, 2);
    auto b = body(60, 0, 2, 2);
    manager().beginFrame();
    // b walks over to a within the frame: a's grid cells do not know yet.
    b->moveTo(3, 0);
    EXPECT_FALSE(a->isColliding()[0].collision);
    // b itself asks with its current bounds, and finds a where a was filed.
    EXPECT_TRUE(b->isColliding()[0].collision);
    manager().beginFrame();
    EXPECT_TRUE(a->isColliding()[0].collision);

    // A box added later joins at the next frame, and a killed object leaves.
    auto c = spawn(*scene, -3, 0);
    manager().beginFrame();
    c->addCollisionBox(0, 0, 1, 1);
    EXPECT_EQ(a->isColliding().size(), 1u);
    manager().beginFrame();
    EXPECT_EQ(a->isColliding().size(), 2u);
    b->kill();
    manager().beginFrame();
    EXPECT_FALSE(manager().m_Grid.contains(b->getId()));
    EXPECT_EQ(a->isColliding().size(), 1u);
}

TEST_F(Boxes, AutoMoverStopsExactlyAtAWallAndStillTouchesIt)
{
    auto player = body(0, 0, 5, 5);
    auto wall = body(20, 0, 5, 10);
    player->enableAutoCollides(1);
    player->move(13, 1); // overlaps by 3 in x, 9 in y: pushed back along x
    expectAt(*player, 10, 1);
    expectAt(*wall, 20, 0);
    manager().beginFrame();
    EXPECT_TRUE(player->isColliding()[0].collision);
    // Touching is not overlapping: the next step into the wall goes back
    // again, a step along it is not hindered.
    player->move(0, 2);
    expectAt(*player, 10, 3);

    // move(0, 0) inside a wall corrects nothing.
    player->moveTo(18, 3);
    player->move(0, 0);
    expectAt(*player, 10, 3); // (the move_to was pushed back out)
    scene->setTransform(player->getId(), Transform{{18, 3}, 0, {1, 1}});
    player->move(0, 0);
    expectAt(*player, 18, 3);
}

TEST_F(Boxes, EqualOrdersBlockEachOther)
{
    auto a = body(0, 0, 5, 5);
    auto b = body(11, 0, 5, 5);
    a->enableAutoCollides(2);
    b->enableAutoCollides(2);
    a->move(3, 0);
    expectAt(*a, 1, 0);
    b->move(-3, 0);
    expectAt(*b, 11, 0);
    expectAt(*a, 1, 0);
}

TEST_F(Boxes, AHeavierMoverShovesALighterOneAndKeepsItsStep)
{
    auto heavy = body(0, 0, 5, 5);
    auto light = body(11, 0, 5, 5);
    heavy->enableAutoCollides(2);
    light->enableAutoCollides(1);
    heavy->move(4, 0); // overlaps light by 3
    expectAt(*heavy, 4, 0);
    expectAt(*light, 14, 0);
    // Signed orders: -5 is lighter than 0.
    auto feather = body(25, 0, 5, 5);
    feather->enableAutoCollides(-5);
    light->enableAutoCollides(0);
    light->move(2, 0);
    expectAt(*light, 16, 0);
    expectAt(*feather, 26, 0);
    // The lighter one cannot shove the heavier one.
    feather->move(-4, 0);
    expectAt(*feather, 26, 0);
    expectAt(*light, 16, 0);
}

TEST_F(Boxes, AMoverOverlappingTwoObstaclesLeavesTheDeeperOneAlone)
{
    auto player = body(0, 0, 5, 5);
    auto right = body(12, 0, 5, 5);
    auto above = body(0, 12, 5, 5);
    player->enableAutoCollides(1);
    player->move(4, 3); // 2 into `right` along x, 1 into `above` along y
    expectAt(*player, 4, 2);
    expectAt(*right, 12, 0);
    expectAt(*above, 0, 12);
}

TEST_F(Boxes, ALowerOrderObjectElsewhereIsPushedOutOfAWallFirst)
{
    auto mover = body(0, 0, 5, 5);
    auto crate = body(200, 0, 5, 5);
    auto wall = body(208, 0, 5, 5); // crate overlaps it by 2
    mover->enableAutoCollides(2);
    crate->enableAutoCollides(1);
    auto obstacle = body(12, 0, 5, 5);
    mover->move(3, 0); // into `obstacle` by 1, yet no correction this move
    expectAt(*mover, 3, 0);
    expectAt(*crate, 198, 0);
    expectAt(*wall, 208, 0);
    mover->move(0.5f, 0); // crate settled: now the mover is corrected
    expectAt(*mover, 2, 0);
}

TEST_F(Boxes, AnInactiveSceneWritesNoPushes)
{
    auto heavy = body(0, 0, 5, 5);
    auto light = body(11, 0, 5, 5);
    heavy->enableAutoCollides(2);
    light->enableAutoCollides(1);
    scene->setTransform(heavy->getId(), Transform{{4, 0}, 0, {1, 1}});
    scene->m_Inactive = true;
    heavy->move(1, 0);
    expectAt(*heavy, 4, 0);
    expectAt(*light, 11, 0);
}

TEST_F(Boxes, ALongChainOfOrdersResolvesEachObjectOnce)
{
    // Forty settled objects of forty orders: each one is resolved as a lower
    // object of every heavier one; settled answers are reused, so a move
    // does not retrace the chain for every path through it.
    for (int i = 0; i < 40; ++i)
        body(static_cast<float>(i) * 20, 100, 5, 5)->enableAutoCollides(i);
    auto mover = body(0, 0, 5, 5);
    auto wall = body(12, 0, 5, 5);
    mover->enableAutoCollides(100);
    mover->move(3, 0);
    expectAt(*mover, 2, 0);
}

TEST_F(Boxes, ClearForgetsEverything)
{
    auto a = body(0, 0, 5, 5);
    a->enableAutoCollides(1);
    manager().beginFrame();
    a->isColliding();
    scene->clear();
    EXPECT_TRUE(manager().m_Boxes.empty());
    EXPECT_TRUE(manager().m_AutoOrders.empty());
    EXPECT_TRUE(manager().m_Hits.empty());
    EXPECT_TRUE(manager().m_Moved.empty());
    EXPECT_TRUE(manager().m_Grid.m_ObjectCells.empty());
    EXPECT_FALSE(manager().m_GridBuilt);
}

// --- push-out against a plain scan --------------------------------------------

// Every object with boxes examined in ascending id order, recursing into
// lower orders exactly as push-out is defined; no index, no shortcuts.
struct ScanModel {
    std::map<uint32_t, std::vector<AABB>> boxes;
    std::map<uint32_t, int32_t> orders;
    std::map<uint32_t, Vec2> positions;
    bool inactive = false;
    int corrections = 0; // movers corrected
    int shoves = 0;      // lower-order objects pushed

    Vec2 resolve(uint32_t id, Vec2 delta)
    {
        if (delta.x == 0.0f && delta.y == 0.0f)
            return {};
        const auto mine = boxes.find(id);
        if (mine == boxes.end())
            return {};
        const Vec2 pos = positions.at(id);
        const std::vector<AABB> moverBoxes = mine->second;
        const auto moverOrder = orders.find(id);
        bool found = false;
        float best = 0.0f;
        Vec2 result{};
        for (const auto& [other, otherBoxes] : boxes) {
            if (other == id)
                continue;
            const auto otherOrder = orders.find(other);
            if (moverOrder != orders.end() && otherOrder != orders.end() && otherOrder->second < moverOrder->second) {
                const Vec2 push = resolve(other, {-delta.x, -delta.y});
                if (push.x != 0.0f || push.y != 0.0f) {
                    ++shoves;
                    if (!inactive) {
                        positions[other].x += push.x;
                        positions[other].y += push.y;
                    }
                    return {};
                }
            }
            for (const AABB& a : moverBoxes) {
                for (const AABB& b : otherBoxes) {
                    const Penetration pen = penetration(a, pos, b, positions.at(other));
                    if (!pen.hit)
                        continue;
                    const float len2 = pen.push.x * pen.push.x + pen.push.y * pen.push.y;
                    if (!found || len2 < best) {
                        found = true;
                        best = len2;
                        result = pen.push;
                    }
                }
            }
        }
        return result;
    }

    void moveTo(uint32_t id, Vec2 target)
    {
        Vec2& pos = positions.at(id);
        const Vec2 delta{target.x - pos.x, target.y - pos.y};
        if (!inactive)
            pos = target;
        settle(id, delta);
    }

    void move(uint32_t id, Vec2 delta)
    {
        if (!inactive) {
            positions.at(id).x += delta.x;
            positions.at(id).y += delta.y;
        }
        settle(id, delta);
    }

    void settle(uint32_t id, Vec2 delta)
    {
        if (!orders.count(id))
            return;
        const Vec2 correction = resolve(id, delta);
        corrections += correction.x != 0.0f || correction.y != 0.0f;
        if (!inactive) {
            positions.at(id).x += correction.x;
            positions.at(id).y += correction.y;
        }
    }
};

TEST_F(CollisionTest, PushOutMatchesAPlainScanOnRandomScenes)
{
    std::mt19937 rng(20261215);
    // Halves and small integers make equal pushes (ties) common.
    const auto halves = [&](int lo, int hi) {
        return static_cast<float>(std::uniform_int_distribution<int>(lo * 2, hi * 2)(rng)) * 0.5f;
    };
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
    int corrections = 0, shoves = 0;

    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto scene = makeScene(round);
        ScanModel model;
        SpatialGrid reference;
        std::vector<std::shared_ptr<Object>> objects;
        const int spread = round % 3 == 0 ? 200 : 40; // sparse and crowded scenes
        const auto addBox = [&](Object& object) {
            const AABB local = box(chance(0.7) ? 0.0f : halves(-4, 4), chance(0.7) ? 0.0f : halves(-4, 4),
                                   halves(1, chance(0.1) ? 30 : 6), halves(1, 6));
            object.addCollisionBox(local.pos.x, local.pos.y, local.width, local.height);
            model.boxes[object.getId()].push_back(local);
        };
        const auto enable = [&](Object& object) {
            const int32_t order = std::uniform_int_distribution<int32_t>(-2, 3)(rng);
            object.enableAutoCollides(order);
            model.orders[object.getId()] = order;
        };
        const auto spawnOne = [&] {
            const Vec2 pos{halves(-spread, spread), halves(-spread, spread)};
            objects.push_back(spawn(*scene, pos.x, pos.y));
            model.positions[objects.back()->getId()] = pos;
            const int boxCount = chance(0.1) ? 0 : (chance(0.2) ? 2 : 1);
            for (int i = 0; i < boxCount; ++i)
                addBox(*objects.back());
            if (chance(0.4))
                enable(*objects.back());
        };
        for (int i = 0; i < 50; ++i)
            spawnOne();

        for (int step = 0; step < 300; ++step) {
            auto& object = *objects[std::uniform_int_distribution<std::size_t>(0, objects.size() - 1)(rng)];
            const uint32_t id = object.getId();
            const int action = std::uniform_int_distribution<int>(0, 99)(rng);
            if (!object.isAlive()) {
                continue;
            } else if (action < 55) {
                const Vec2 delta = chance(0.05) ? Vec2{} : Vec2{halves(-4, 4), halves(-4, 4)};
                object.move(delta.x, delta.y);
                model.move(id, delta);
            } else if (action < 75) {
                const Vec2 target{halves(-spread, spread), halves(-spread, spread)};
                object.moveTo(target.x, target.y);
                model.moveTo(id, target);
            } else if (action < 80) {
                // The grid must end as taking every moved id out and filing
                // it again would leave it.
                CollisionManager& manager = scene->m_Collisions;
                const std::vector<uint32_t> moved = manager.m_Moved;
                const bool built = manager.m_GridBuilt;
                manager.beginFrame();
                if (!built) {
                    for (const auto& [boxed, boxes] : model.boxes)
                        reference.insert(boxed, manager.getBounds(boxed));
                } else {
                    reference.removeIds(moved);
                    for (uint32_t movedId : moved)
                        if (model.boxes.count(movedId))
                            reference.insert(movedId, manager.getBounds(movedId));
                }
                for (const auto& [key, ids] : reference.m_Cells) {
                    const auto cell = manager.m_Grid.m_Cells.find(key);
                    ASSERT_EQ(cell == manager.m_Grid.m_Cells.end() ? std::vector<uint32_t>{} : cell->second, ids)
                        << "step " << step << ", cell " << key.x << ", " << key.y;
                }
                for (const auto& [key, ids] : manager.m_Grid.m_Cells)
                    ASSERT_TRUE(ids.empty() || reference.m_Cells.count(key));
            } else if (action < 84) {
                addBox(object);
            } else if (action < 88) {
                enable(object);
            } else if (action < 90) {
                object.kill();
                model.boxes.erase(id);
                model.orders.erase(id);
                model.positions.erase(id);
            } else if (action < 92) {
                spawnOne();
            } else if (action < 94) {
                scene->m_Inactive = model.inactive = !model.inactive;
            } else {
                object.moveTo(object.getPos().x, object.getPos().y); // zero step
                model.moveTo(id, model.positions.at(id));
            }
            // Every position, bit for bit.
            for (const auto& other : objects) {
                if (!other->isAlive())
                    continue;
                const Vec2 expected = model.positions.at(other->getId());
                const Vec2 actual = other->getPos();
                ASSERT_EQ(std::memcmp(&expected, &actual, sizeof(Vec2)), 0)
                    << "step " << step << ", object " << other->getId() << ": expected (" << expected.x << ", "
                    << expected.y << "), got (" << actual.x << ", " << actual.y << ")";
            }
        }
        corrections += model.corrections;
        shoves += model.shoves;
    }
    // The scenes did exercise push-out.
    EXPECT_GT(corrections, 100);
    EXPECT_GT(shoves, 1000);
    std::printf("push-out checked: %d corrections, %d lower-order pushes\n", corrections, shoves);
}

} // namespace
} // namespace velmora
