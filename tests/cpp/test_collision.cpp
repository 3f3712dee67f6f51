// Collision: the two box tests, the grid, hit queries across frames, push-out
// scenarios, and push-out (and the grid's updates) checked against the plain
// procedures on randomised scenes.
#include "WorldFixture.h"

#include "Collision/AABB.h"
#include "Collision/CollisionManager.h"
#include "Collision/OrderIndex.h"
#include "Collision/SpatialGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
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

// The placed ids a query finds, sorted (they come in no set order).
std::vector<uint32_t> placedNear(const SpatialGrid& grid, const CellRange& range)
{
    std::vector<uint32_t> found;
    grid.queryPlaced(range, found);
    std::sort(found.begin(), found.end());
    return found;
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

TEST(SpatialGridTest, InsertCoversRowsThenColumnsWithFloorDivision)
{
    SpatialGrid grid;
    // x from -1 to 13 -> columns -1..1; y from 11 to 13 -> rows 0..1.
    grid.insert(7, box(6, 12, 7, 1));
    EXPECT_TRUE(*grid.cellsOf(7) == (CellRange{-1, 1, 0, 1}));
    EXPECT_EQ(grid.pageCount(), 1u); // 3 x 2 cells: kept once, a level up
    for (const CellKey key : {CellKey{-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}})
        EXPECT_EQ(grid.queryRange(CellRange{key.x, key.x, key.y, key.y}), std::vector<uint32_t>{7})
            << key.x << ", " << key.y;
    for (const CellKey key : {CellKey{-2, 0}, {2, 1}, {0, -1}, {0, 2}})
        EXPECT_TRUE(grid.queryRange(CellRange{key.x, key.x, key.y, key.y}).empty()) << key.x << ", " << key.y;
    // Within a cell, ids come in the order they were filed.
    grid.insert(9, box(-6, 1, 1, 1));
    grid.insert(8, box(6, 12, 7, 1));
    EXPECT_EQ(grid.queryRange(CellRange{-1, -1, 0, 0}), (std::vector<uint32_t>{7, 9, 8}));
    EXPECT_EQ(grid.query(box(6, 12, 7, 1)), (std::vector<uint32_t>{7, 9, 8}));
    // Filed again: last in its cells, as if taken out and filed anew.
    grid.refile(7, CellRange{-1, 1, 0, 1}, true);
    EXPECT_EQ(grid.queryRange(CellRange{-1, -1, 0, 0}), (std::vector<uint32_t>{9, 8, 7}));
    grid.refile(9, CellRange{-1, -1, 0, 0}, false); // unchanged, keeps its place
    EXPECT_EQ(grid.queryRange(CellRange{-1, -1, 0, 0}), (std::vector<uint32_t>{9, 8, 7}));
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

    // Removal takes an id out and skips unknown ids; an emptied cell stays
    // as an entry.
    const std::size_t pages = grid.pageCount();
    grid.removeIds({3, 99});
    EXPECT_EQ(grid.query(box(12, 12, 11, 11)), (std::vector<uint32_t>{1, 2}));
    EXPECT_FALSE(grid.contains(3));
    EXPECT_EQ(grid.pageCount(), pages);
}

TEST(SpatialGridTest, HugeAndNonFiniteBoxesAreFoundInTheirPlaceAndTakeOneCell)
{
    const float inf = std::numeric_limits<float>::infinity();
    SpatialGrid grid;
    grid.insert(1, box(0, 0, 1, 1));         // columns and rows -1..0
    grid.insert(2, box(0, -50, 1e9f, 10));   // a "floor" across the world, rows -5..-4
    grid.insert(3, box(0, 0, inf, 1));       // every column, rows -1..0
    grid.insert(4, box(std::nanf(""), 0, 1, 1));
    grid.insert(5, box(2500, 2500, 2500, 2500)); // 5 000 units wide
    EXPECT_EQ(grid.pageCount(), 7u);         // the small box in its 4 cells, a page each (they meet at the origin), the large ones in one each; the NaN box nowhere
    EXPECT_TRUE(grid.contains(4));
    EXPECT_EQ(grid.query(box(1e6f, -45, 1, 1)), (std::vector<uint32_t>{2}));
    EXPECT_EQ(grid.query(box(0, 0, 1, 1)), (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_EQ(grid.query(box(4990, 4990, 1, 1)), (std::vector<uint32_t>{5}));
    EXPECT_TRUE(grid.query(box(5010, 4990, 1, 1)).empty());
    // By first shared cell, rows first: the floor's row, then row -1 from
    // the leftmost column on.
    EXPECT_EQ(grid.query(box(0, 0, 1e9f, 1e9f)), (std::vector<uint32_t>{2, 3, 1, 5}));
    EXPECT_TRUE(grid.query(box(std::nanf(""), 0, 1, 1)).empty());
    grid.removeIds({2, 3});
    EXPECT_EQ(grid.query(box(0, 0, 1e9f, 1e9f)), (std::vector<uint32_t>{1, 5}));
}

TEST(SpatialGridTest, FiledAndPlacedIdsShareCellsButNotLists)
{
    SpatialGrid grid;
    grid.insert(1, box(6, 6, 5, 5));                            // filed in cell (0,0)
    grid.place(2, CellRange{}, CellRange{0, 1, 0, 0});          // placed over (0,0) and (1,0)
    grid.place(1, CellRange{}, CellRange{0, 0, 0, 0});          // the same id in both lists
    EXPECT_EQ(grid.pageCount(), 1u);                            // all in the page of cells (0..3, 0..3)
    EXPECT_EQ(grid.query(box(12, 6, 11, 5)), std::vector<uint32_t>{1});
    EXPECT_EQ(placedNear(grid, CellRange{1, 1, 0, 0}), std::vector<uint32_t>{2});
    EXPECT_EQ(placedNear(grid, CellRange{0, 1, 0, 0}), (std::vector<uint32_t>{1, 2})); // each once
    EXPECT_TRUE(placedNear(grid, CellRange{3, 3, 3, 3}).empty());
    EXPECT_FALSE(grid.contains(2)); // placed ids' cells are the caller's to keep

    // Taking an id out of one list leaves it in the other; a cell goes only
    // with both lists empty.
    grid.remove(1);
    EXPECT_EQ(placedNear(grid, CellRange{0, 0, 0, 0}), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(grid.query(box(6, 6, 5, 5)).empty());
    grid.place(2, CellRange{0, 1, 0, 0}, CellRange{5, 5, 5, 5});
    EXPECT_EQ(placedNear(grid, CellRange{0, 0, 0, 0}), std::vector<uint32_t>{1});
    grid.insert(3, box(18, 6, 5, 5));                           // cell (1,0), without placed ids
    grid.clearFiled();
    EXPECT_FALSE(grid.contains(3));
    EXPECT_TRUE(grid.query(box(0, 0, 100, 100)).empty());
    EXPECT_EQ(placedNear(grid, CellRange{-10, 10, -10, 10}), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(grid.pageCount(), 2u); // those of (0,0) and (5,5)

    // A huge block takes one cell of a coarse level, and is found anywhere
    // in it.
    grid.place(9, CellRange{}, CellRange{-100000, 100000, 0, 0});
    EXPECT_EQ(grid.pageCount(), 3u);
    EXPECT_EQ(placedNear(grid, CellRange{7000, 7000, 0, 0}), std::vector<uint32_t>{9});
    EXPECT_TRUE(grid.query(box(7000 * 12.0f + 6, 6, 1, 1)).empty());
    grid.place(9, CellRange{-100000, 100000, 0, 0}, CellRange{});
    EXPECT_TRUE(placedNear(grid, CellRange{7000, 7000, 0, 0}).empty());
}

TEST(SpatialGridTest, APagesListsMoveToTheHeapAndBackWithoutLosingAnId)
{
    // Ids of both lists in one cell, past what the cell holds itself, then
    // taken out in a shuffled order.
    SpatialGrid grid;
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= 40; ++id) {
        ids.push_back(id);
        if (id % 2 == 0)
            grid.insertRange(id, CellRange{3, 3, 4, 4});
        else
            grid.place(id, CellRange{}, CellRange{3, 3, 4, 4});
    }
    std::mt19937 rng(5);
    std::shuffle(ids.begin(), ids.end(), rng);
    std::vector<uint32_t> filed, placed;
    for (uint32_t id = 2; id <= 40; id += 2)
        filed.push_back(id);
    for (uint32_t id = 1; id <= 40; id += 2)
        placed.push_back(id);
    for (uint32_t id : ids) {
        ASSERT_EQ(grid.queryRange(CellRange{3, 3, 4, 4}), filed);
        ASSERT_EQ(placedNear(grid, CellRange{3, 3, 4, 4}), placed);
        if (id % 2 == 0) {
            grid.remove(id);
            filed.erase(std::find(filed.begin(), filed.end(), id));
        } else {
            grid.place(id, CellRange{3, 3, 4, 4}, CellRange{});
            placed.erase(std::find(placed.begin(), placed.end(), id));
        }
    }
    EXPECT_TRUE(grid.queryRange(CellRange{3, 3, 4, 4}).empty());
    EXPECT_TRUE(placedNear(grid, CellRange{3, 3, 4, 4}).empty());
}

TEST(SpatialGridTest, PagesGrowingTogetherKeepTheirIdsWhenTheirBlocksArePacked)
{
    // 400 pages filled a row of ids at a time, so that all of them grow
    // through every block size together and the blocks they leave behind
    // pile up; then most ids leave again. Whatever packing the grid does
    // meanwhile, each page keeps exactly its ids, and the memory held stays
    // in proportion to them.
    SpatialGrid grid;
    constexpr int32_t kPages = 400;
    constexpr uint32_t kPerPage = 120;
    const auto cellOf = [](int32_t page) { return CellRange{page * 4, page * 4, 0, 0}; };
    for (uint32_t round = 0; round < kPerPage; ++round)
        for (int32_t page = 0; page < kPages; ++page) {
            const uint32_t id = round * kPages + static_cast<uint32_t>(page) + 1;
            if (id % 2 == 0)
                grid.insertRange(id, cellOf(page));
            else
                grid.place(id, CellRange{}, cellOf(page));
        }
    const std::size_t fullBytes = grid.tableBytes();
    EXPECT_LT(fullBytes, std::size_t{kPages} * kPerPage * 6 * 2 + (1u << 20));
    const auto expectPage = [&](int32_t page, uint32_t keptRounds) {
        std::vector<uint32_t> filed, placed;
        for (uint32_t round = 0; round < keptRounds; ++round) {
            const uint32_t id = round * kPages + static_cast<uint32_t>(page) + 1;
            (id % 2 == 0 ? filed : placed).push_back(id);
        }
        ASSERT_EQ(grid.queryRange(cellOf(page)), filed) << page;
        ASSERT_EQ(placedNear(grid, cellOf(page)), placed) << page;
    };
    for (int32_t page = 0; page < kPages; ++page)
        expectPage(page, kPerPage);
    // The later rounds leave, a row at a time from the last.
    for (uint32_t round = kPerPage; round-- > 10;)
        for (int32_t page = 0; page < kPages; ++page) {
            const uint32_t id = round * kPages + static_cast<uint32_t>(page) + 1;
            if (id % 2 == 0)
                grid.remove(id);
            else
                grid.place(id, cellOf(page), CellRange{});
        }
    for (int32_t page = 0; page < kPages; ++page)
        expectPage(page, 10);
    EXPECT_LT(grid.tableBytes(), fullBytes / 3); // without packing, every block would stay
}

TEST(SpatialGridTest, BothListsFollowAPlainMapThroughRandomChanges)
{
    // Per list, the reference keeps each cell's ids in order. Queries of the
    // filed ids are compared in full, so sweeps and growth must lose or
    // reorder nothing; those of the placed ids must find every id that
    // shares a cell, once, and nothing that is not placed. Blocks from one
    // cell to 48 wide, so that ids sit at many levels; looks from one cell
    // to a strip 200 long, so that each level is met by looks at its cells
    // one by one, by its blocks, and by a walk over it.
    SpatialGrid grid;
    std::map<std::pair<int32_t, int32_t>, std::vector<uint32_t>> filed, placed;
    std::map<uint32_t, CellRange> filedAt, placedAt;
    std::mt19937 rng(31);
    const auto randomRange = [&] {
        const int32_t x = static_cast<int32_t>(rng() % 40) - 20, y = static_cast<int32_t>(rng() % 40) - 20;
        const uint32_t widest = rng() % 10 == 0 ? 48 : 3;
        return CellRange{x, x + static_cast<int32_t>(rng() % widest), y, y + static_cast<int32_t>(rng() % widest)};
    };
    const auto takeOut = [](auto& cells, uint32_t id, const CellRange& range) {
        for (int32_t y = range.y0; y <= range.y1; ++y)
            for (int32_t x = range.x0; x <= range.x1; ++x) {
                std::vector<uint32_t>& ids = cells[{x, y}];
                ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
            }
    };
    const auto putIn = [](auto& cells, uint32_t id, const CellRange& range) {
        for (int32_t y = range.y0; y <= range.y1; ++y)
            for (int32_t x = range.x0; x <= range.x1; ++x)
                cells[{x, y}].push_back(id);
    };
    const auto expected = [](auto& cells, const CellRange& range) {
        std::vector<uint32_t> ids;
        for (int32_t y = range.y0; y <= range.y1; ++y)
            for (int32_t x = range.x0; x <= range.x1; ++x)
                for (uint32_t id : cells[{x, y}])
                    if (std::find(ids.begin(), ids.end(), id) == ids.end())
                        ids.push_back(id);
        return ids;
    };
    for (int step = 0; step < 20000; ++step) {
        const uint32_t id = rng() % 60;
        const CellRange to = randomRange();
        switch (rng() % 4) {
        case 0: // refile (or file) in the grid's own list
            if (filedAt.count(id))
                takeOut(filed, id, filedAt[id]);
            putIn(filed, id, to);
            filedAt[id] = to;
            grid.refile(id, to, true);
            break;
        case 1:
            if (filedAt.count(id)) {
                takeOut(filed, id, filedAt[id]);
                filedAt.erase(id);
            }
            grid.remove(id);
            break;
        case 2: { // place, or move a placed id
            const CellRange from = placedAt.count(id) ? placedAt[id] : CellRange{};
            if (!(from == to)) {
                takeOut(placed, id, from);
                putIn(placed, id, to);
            }
            placedAt[id] = to;
            grid.place(id, from, to);
            break;
        }
        default:
            if (placedAt.count(id)) {
                takeOut(placed, id, placedAt[id]);
                grid.place(id, placedAt[id], CellRange{});
                placedAt.erase(id);
            }
            break;
        }
        // Now and then a long strip across all the ids: more than 64 cells
        // long, so that cells 64 apart are met in one look.
        CellRange look = randomRange();
        if (rng() % 5 == 0) {
            const int32_t from = -40 - static_cast<int32_t>(rng() % 40);
            const int32_t to = from + 100 + static_cast<int32_t>(rng() % 100);
            look = rng() % 2 == 0 ? CellRange{from, to, look.y0, look.y0} : CellRange{look.x0, look.x0, from, to};
        }
        std::vector<uint32_t> found = placedNear(grid, look);
        ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end()) << step;
        std::vector<uint32_t> sharing;
        for (uint32_t other : found) {
            ASSERT_TRUE(placedAt.count(other)) << step << ": " << other << " is not placed";
            if (placedAt[other].intersects(look))
                sharing.push_back(other);
        }
        std::vector<uint32_t> wanted = expected(placed, look);
        std::sort(wanted.begin(), wanted.end());
        ASSERT_EQ(sharing, wanted) << step;
        ASSERT_EQ(grid.query(box((look.x0 + look.x1 + 1) * 6.0f, (look.y0 + look.y1 + 1) * 6.0f,
                                 (look.x1 - look.x0 + 1) * 6.0f - 0.5f, (look.y1 - look.y0 + 1) * 6.0f - 0.5f)),
                  expected(filed, look))
            << step;
    }
    // Everything taken out: the pages left are emptied ones waiting for a
    // sweep, never more than a sweep waits for per level (ids sit at levels
    // 0 to 6 here).
    for (const auto& [id, at] : filedAt)
        grid.remove(id);
    for (const auto& [id, at] : placedAt)
        grid.place(id, at, CellRange{});
    EXPECT_TRUE(grid.m_ObjectCells.empty());
    EXPECT_TRUE(placedNear(grid, CellRange{-100, 100, -100, 100}).empty());
    EXPECT_LE(grid.pageCount(), 7u * 16u);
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

TEST_F(Boxes, HitsAreTestedWhereObjectsAreNowWhetherOrNotPushOutHasRefiledThem)
{
    // Push-out files where objects stand once an auto-colliding object has
    // moved; hits must still use where each one is at the moment of asking:
    // moved since its filing, pushed (refiled at once), or still.
    auto mover = body(-50, 0, 1, 1);
    mover->enableAutoCollides(2);
    auto a = body(0, 0, 2, 2);
    auto b = body(4, 0, 2, 2); // touches a on the right
    auto c = body(0, 4, 2, 2); // touches a from above
    manager().beginFrame();
    mover->move(1, 0);         // files everything for push-out
    EXPECT_EQ(a->isColliding().size(), 2u);

    manager().beginFrame();
    b->move(0.5f, 0);          // no longer touches a; waits to be refiled
    EXPECT_EQ(a->isColliding().size(), 1u);
    manager().beginFrame();
    b->move(-0.5f, 0);
    EXPECT_EQ(a->isColliding().size(), 2u);

    manager().beginFrame();
    c->enableAutoCollides(1);
    mover->moveTo(-2.5f, 4);   // overlaps c by 0.5 across: c, of a lower order, is shoved right
    expectAt(*c, 0.5f, 4);
    const std::vector<Hit> hits = a->isColliding();
    ASSERT_EQ(hits.size(), 2u);
    const Hit& withC = hits[0].B.pos.y == 4.0f ? hits[0] : hits[1];
    EXPECT_EQ(withC.B.pos.x, 0.5f);
    EXPECT_EQ(withC.B.pos.y, 4.0f);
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
    EXPECT_EQ(manager().bodyCount(), 0u);
    EXPECT_EQ(manager().findHits(a->getId()), nullptr);
    EXPECT_TRUE(manager().m_Moved.empty());
    EXPECT_TRUE(manager().m_Grid.m_ObjectCells.empty());
    EXPECT_FALSE(manager().m_GridBuilt);
}

TEST_F(Boxes, ANegativeHalfExtentCountsByItsSizeWhereverItStands)
{
    // The same pair of boxes, moved across cell borders: found, and pushed
    // apart, the same everywhere.
    for (const float x : {0.0f, 5.0f, 10.5f, 11.9f, -1.0f, -12.5f, 23.5f}) {
        SCOPED_TRACE("x = " + std::to_string(x));
        auto inverted = spawn(*scene, x, 0);
        inverted->addCollisionBox(0, 0, -3, -2);
        auto other = body(x + 4, 1, 2, 2); // 1 deep into it along x
        manager().beginFrame();
        const std::vector<Hit> hits = other->isColliding();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_TRUE(hits[0].collision);
        EXPECT_EQ(hits[0].B.width, 3.0f);
        EXPECT_EQ(hits[0].B.height, 2.0f);
        EXPECT_EQ(manager().getBounds(inverted->getId()).width, 3.0f);
        other->enableAutoCollides(1);
        other->move(0, 0.5f);
        expectAt(*other, x + 5, 1.5f);
        inverted->kill();
        other->kill();
    }
}

TEST_F(Boxes, AKilledObjectsHitsAreNotHandedToTheNextThatAsks)
{
    auto a = body(0, 0, 5, 5);
    auto b = body(8, 0, 5, 5);
    manager().beginFrame();
    ASSERT_EQ(a->isColliding().size(), 1u);
    ASSERT_TRUE(a->isColliding()[0].collision);
    a->kill();
    // b asks next, in the same frame: a is still in the grid's cells but
    // gone, and its hit list went with it.
    const std::vector<Hit> hits = b->isColliding();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FALSE(hits[0].collision);
    EXPECT_EQ(manager().findHits(b->getId()), nullptr);

    // Objects that come, ask and go, frame after frame, each see only their
    // own hits.
    for (int frame = 0; frame < 50; ++frame) {
        auto c = body(100, frame * 40.0f, 5, 5);
        auto d = body(104, frame * 40.0f, 5, 5);
        manager().beginFrame();
        const std::vector<Hit> mine = c->isColliding();
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(mine[0].B.pos.x, 104.0f);
        ASSERT_NE(manager().findHits(c->getId()), nullptr);
        EXPECT_EQ(manager().findHits(c->getId())->size(), 1u);
        (frame % 2 ? c : d)->kill();
        (frame % 2 ? d : c)->kill();
    }
    EXPECT_EQ(b->isColliding().size(), 1u);
}

TEST_F(Boxes, HitsComeInTheOrderObjectsFirstMoved)
{
    auto asker = body(0, 0, 5, 5);
    auto late = spawn(*scene, 1, 0);   // no box yet
    auto early = body(2, 0, 1, 1);
    manager().beginFrame();
    manager().beginFrame(); // the first one filed everything, the second what moved before
    // `late` moves first, without a box; `early` moves; then `late` gets its
    // box. Both are filed anew at the next frame, in the order they first
    // moved.
    late->move(1, 0);
    early->move(1, 0);
    late->addCollisionBox(0, 0, 1, 1);
    manager().beginFrame();
    const std::vector<Hit> hits = asker->isColliding();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].B.pos.x, 2.0f); // late
    EXPECT_EQ(hits[1].B.pos.x, 3.0f); // early
}

TEST_F(Boxes, LookupsOfObjectsWithoutBoxesNameTheObject)
{
    auto bare = spawn(*scene, 0, 0);
    auto ordered = spawn(*scene, 0, 0);
    ordered->enableAutoCollides(1);
    auto killed = body(0, 0, 1, 1);
    killed->kill();
    auto other = makeScene(1);
    auto stranger = spawn(*other, 0, 0);
    struct Case {
        const char* name;
        std::function<void()> call;
        uint32_t id;
    };
    const Case cases[] = {
        {"is_colliding, never given a box", [&] { bare->isColliding(); }, bare->getId()},
        {"is_colliding, an order but no box", [&] { ordered->isColliding(); }, ordered->getId()},
        {"is_colliding, killed", [&] { killed->isColliding(); }, killed->getId()},
        {"bounds, never given a box", [&] { manager().getBounds(bare->getId()); }, bare->getId()},
        {"is_colliding, another scene", [&] { stranger->isColliding(); }, stranger->getId()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "expected std::out_of_range";
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(std::string(error.what()),
                      "[Collision Manager] Object " + std::to_string(c.id) + " has no collision box");
        }
    }
    EXPECT_EQ(stranger->getId(), 16777217u);
}

// --- push-out and hits against the plain procedures -------------------------

float halfExtent(float size)
{
    return std::fabs(size); // negative half extents count by their size
}

// The plain procedures: every object with boxes examined in ascending id
// order, lower orders resolved recursively exactly as push-out is defined
// (with at most 8 pushes per auto-colliding object, plus 64, in one move);
// the hit grid filed from a moved list that keeps every move, duplicates
// and sprites without boxes included. No index, no shortcuts beyond reusing
// a zero result until something is pushed.
struct PlainModel {
    std::map<uint32_t, std::vector<AABB>> boxes;
    std::map<uint32_t, int32_t> orders;
    std::map<uint32_t, Vec2> positions; // every live object
    bool inactive = false;

    // The hit grid.
    std::map<std::pair<int32_t, int32_t>, std::vector<uint32_t>> cells; // (column, row)
    std::map<uint32_t, std::vector<std::pair<int32_t, int32_t>>> objectCells;
    std::vector<uint32_t> moved;
    bool gridBuilt = false;
    std::map<uint32_t, std::vector<Hit>> hits;

    // Push-out within one move.
    uint64_t move = 0, pushes = 0, limit = 0;
    std::map<uint32_t, std::pair<uint64_t, uint64_t>> settled; // zero results: (move, pushes) when found
    int corrections = 0, shoves = 0, limitsReached = 0;

    static bool isZero(Vec2 v) { return v.x == 0.0f && v.y == 0.0f; }

    Vec2 resolve(uint32_t id, Vec2 delta)
    {
        if (isZero(delta))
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
            if (moverOrder != orders.end() && otherOrder != orders.end() && otherOrder->second < moverOrder->second
                && pushes < limit) {
                Vec2 push{};
                const auto memo = settled.find(other);
                if (memo == settled.end() || memo->second != std::make_pair(move, pushes)) {
                    const uint64_t before = pushes;
                    push = resolve(other, {-delta.x, -delta.y});
                    if (isZero(push) && pushes == before)
                        settled[other] = {move, pushes};
                }
                if (!isZero(push)) {
                    ++pushes;
                    ++shoves;
                    if (!inactive) {
                        positions[other].x += push.x;
                        positions[other].y += push.y;
                    }
                    markMoved(other);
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

    void markMoved(uint32_t id) { moved.push_back(id); }

    void settle(uint32_t id, Vec2 delta)
    {
        markMoved(id);
        if (!orders.count(id))
            return;
        ++move;
        pushes = 0;
        limit = 8 * orders.size() + 64;
        const Vec2 correction = resolve(id, delta);
        corrections += !isZero(correction);
        limitsReached += pushes >= limit;
        if (!inactive) {
            positions.at(id).x += correction.x;
            positions.at(id).y += correction.y;
        }
    }

    void moveBy(uint32_t id, Vec2 delta)
    {
        if (!inactive) {
            positions.at(id).x += delta.x;
            positions.at(id).y += delta.y;
        }
        settle(id, delta);
    }

    void moveTo(uint32_t id, Vec2 target)
    {
        Vec2& pos = positions.at(id);
        const Vec2 delta{target.x - pos.x, target.y - pos.y};
        if (!inactive)
            pos = target;
        settle(id, delta);
    }

    void addBox(uint32_t id, AABB local)
    {
        local.width = halfExtent(local.width);
        local.height = halfExtent(local.height);
        boxes[id].push_back(local);
        markMoved(id);
    }

    void kill(uint32_t id)
    {
        boxes.erase(id);
        orders.erase(id);
        hits.erase(id);
        positions.erase(id);
        markMoved(id);
    }

    bool overlapsAnything(uint32_t id) const
    {
        const auto mine = boxes.find(id);
        if (mine == boxes.end())
            return false;
        for (const auto& [other, otherBoxes] : boxes)
            if (other != id)
                for (const AABB& a : mine->second)
                    for (const AABB& b : otherBoxes)
                        if (penetration(a, positions.at(id), b, positions.at(other)).hit)
                            return true;
        return false;
    }

    AABB bounds(uint32_t id) const
    {
        float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        const Vec2 p = positions.at(id);
        for (const AABB& box : boxes.at(id)) {
            minX = std::min(minX, p.x + box.pos.x - box.width);
            maxX = std::max(maxX, p.x + box.pos.x + box.width);
            minY = std::min(minY, p.y + box.pos.y - box.height);
            maxY = std::max(maxY, p.y + box.pos.y + box.height);
        }
        return AABB{{(minX + maxX) * 0.5f, (minY + maxY) * 0.5f}, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f};
    }

    static CellRange range(const AABB& b)
    {
        const auto cell = [](float v) { return static_cast<int32_t>(std::floor(v / 12.0f)); };
        return {cell(b.pos.x - b.width), cell(b.pos.x + b.width), cell(b.pos.y - b.height), cell(b.pos.y + b.height)};
    }

    void insert(uint32_t id)
    {
        const CellRange r = range(bounds(id));
        std::vector<std::pair<int32_t, int32_t>>& mine = objectCells[id];
        mine.clear();
        for (int32_t y = r.y0; y <= r.y1; ++y)
            for (int32_t x = r.x0; x <= r.x1; ++x) {
                cells[{x, y}].push_back(id);
                mine.emplace_back(x, y);
            }
    }

    void beginFrame()
    {
        hits.clear();
        if (!gridBuilt) {
            cells.clear();
            objectCells.clear();
            for (const auto& entry : boxes)
                insert(entry.first);
            gridBuilt = true;
            return;
        }
        for (uint32_t id : moved) {
            const auto mine = objectCells.find(id);
            if (mine == objectCells.end())
                continue;
            for (const auto& key : mine->second) {
                std::vector<uint32_t>& ids = cells[key];
                ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
            }
            objectCells.erase(mine);
        }
        for (uint32_t id : moved)
            if (boxes.count(id))
                insert(id);
        moved.clear();
    }

    // Null when the object has no boxes (the engine raises then).
    std::optional<std::vector<Hit>> isColliding(uint32_t id)
    {
        if (!boxes.count(id))
            return std::nullopt;
        const CellRange r = range(bounds(id));
        std::vector<uint32_t> candidates;
        for (int32_t y = r.y0; y <= r.y1; ++y)
            for (int32_t x = r.x0; x <= r.x1; ++x) {
                const auto cell = cells.find({x, y});
                if (cell != cells.end())
                    for (uint32_t other : cell->second)
                        if (std::find(candidates.begin(), candidates.end(), other) == candidates.end())
                            candidates.push_back(other);
            }
        std::vector<Hit>& mine = hits[id];
        for (uint32_t other : candidates) {
            if (other == id || !boxes.count(other))
                continue;
            bool found = false;
            for (const AABB& a : boxes.at(id)) {
                for (const AABB& b : boxes.at(other)) {
                    const Vec2 p = positions.at(id), q = positions.at(other);
                    const Hit hit = hitTest(AABB{{p.x + a.pos.x, p.y + a.pos.y}, a.width, a.height},
                                            AABB{{q.x + b.pos.x, q.y + b.pos.y}, b.width, b.height});
                    if (hit.collision) {
                        mine.push_back(hit);
                        found = true;
                        break;
                    }
                }
                if (found)
                    break;
            }
        }
        return mine.empty() ? std::vector<Hit>{Hit{}} : mine;
    }
};

bool sameBox(const AABB& a, const AABB& b)
{
    return std::memcmp(&a.pos, &b.pos, sizeof(Vec2)) == 0 && std::memcmp(&a.width, &b.width, sizeof(float)) == 0
           && std::memcmp(&a.height, &b.height, sizeof(float)) == 0;
}

bool sameHits(const std::vector<Hit>& a, const std::vector<Hit>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameBox(a[i].A, b[i].A) || !sameBox(a[i].B, b[i].B) || a[i].collision != b[i].collision
            || a[i].direction != b[i].direction)
            return false;
    return true;
}

// Rounds of the randomised comparison: a quick seeded run by default; the
// environment variable asks for a longer one (make fuzz).
int pushOutRounds()
{
    const char* rounds = std::getenv("VELMORA_PUSHOUT_ROUNDS");
    return rounds ? std::max(1, std::atoi(rounds)) : 40;
}

TEST_F(CollisionTest, PushOutAndHitsMatchThePlainProceduresOnRandomScenes)
{
    const int rounds = pushOutRounds();
    std::mt19937 rng(20261215);
    // Halves and small integers make equal pushes (ties) common.
    const auto halves = [&](int lo, int hi) {
        return static_cast<float>(std::uniform_int_distribution<int>(lo * 2, hi * 2)(rng)) * 0.5f;
    };
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int corrections = 0, shoves = 0, limitsReached = 0, hitLists = 0, deepest = 0;

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Kinds of scene: sparse, crowded, crates (many low orders among a
        // few heavy movers), chains of distinct orders with a wedged object,
        // boxes of every size from 1 to 5 000 units.
        const int kind = round % 5;
        auto scene = makeScene(round % 200);
        PlainModel model;
        std::vector<std::shared_ptr<Object>> objects;
        const int spread = kind == 0 ? 200 : (kind == 3 ? 60 : (kind == 4 ? 3000 : 40));
        int nextChainOrder = 0;
        // Half extents from 0.5 to 2 500, as many of each octave.
        const auto anySize = [&] {
            return std::round(std::exp2(std::uniform_real_distribution<float>(0.0f, 12.28f)(rng))) * 0.5f;
        };
        const auto addBox = [&](Object& object) {
            // Now and then a negative half extent: it counts by its size.
            AABB local = box(chance(0.7) ? 0.0f : halves(-4, 4), chance(0.7) ? 0.0f : halves(-4, 4),
                             kind == 4 ? anySize() : halves(1, chance(0.1) ? 30 : 6),
                             kind == 4 ? anySize() : halves(1, 6));
            if (chance(0.1))
                local.width = -local.width;
            if (chance(0.1))
                local.height = -local.height;
            object.addCollisionBox(local.pos.x, local.pos.y, local.width, local.height);
            model.addBox(object.getId(), local);
        };
        const auto enable = [&](Object& object) {
            int32_t order;
            if (kind == 2)
                order = chance(0.8) ? std::uniform_int_distribution<int32_t>(0, 1)(rng)
                                    : std::uniform_int_distribution<int32_t>(2, 4)(rng);
            else if (kind == 3)
                order = chance(0.8) ? nextChainOrder++ : std::uniform_int_distribution<int32_t>(-3, 60)(rng);
            else
                order = std::uniform_int_distribution<int32_t>(-2, 3)(rng);
            object.enableAutoCollides(order);
            model.orders[object.getId()] = order;
        };
        const auto spawnAt = [&](Vec2 pos) -> Object& {
            objects.push_back(spawn(*scene, pos.x, pos.y));
            model.positions[objects.back()->getId()] = pos;
            return *objects.back();
        };
        const auto spawnOne = [&] {
            Object& object = spawnAt({halves(-spread, spread), halves(-spread, spread)});
            const int boxCount = chance(0.1) ? 0 : (chance(0.2) ? 2 : 1);
            for (int i = 0; i < boxCount; ++i)
                addBox(object);
            if (chance(kind >= 2 ? 0.8 : 0.4))
                enable(object);
        };
        if (kind == 3) {
            // An object between two walls that overlaps both: pushed out of
            // one, it is in the other; a chain of orders above it resolves
            // it again and again, up to the push limit. It swings across a
            // cell border, among objects of the chain spawned before and
            // after it: once the limit is reached, what it was last pushed
            // into is still met as an obstacle.
            const Vec2 at{12.0f * std::uniform_int_distribution<int>(-4, 4)(rng) + 2.0f, halves(-spread, spread)};
            const auto around = [&] {
                for (int i = 0; i < 10; ++i) {
                    Object& object = spawnAt({at.x + halves(-10, 10), at.y + halves(-4, 4)});
                    addBox(object);
                    enable(object);
                }
            };
            around();
            for (const float side : {-6.0f, 6.0f}) {
                Object& wall = spawnAt({at.x + side, at.y});
                wall.addCollisionBox(0, 0, 5, 3);
                model.addBox(wall.getId(), box(0, 0, 5, 3));
            }
            Object& wedged = spawnAt(at);
            wedged.addCollisionBox(0, 0, 2, 2);
            model.addBox(wedged.getId(), box(0, 0, 2, 2));
            wedged.enableAutoCollides(-1);
            model.orders[wedged.getId()] = -1;
            around();
        }
        for (int i = 0; i < 50; ++i)
            spawnOne();

        for (int step = 0; step < 300; ++step) {
            auto& object = *objects[pick(objects.size())];
            const uint32_t id = object.getId();
            const int action = std::uniform_int_distribution<int>(0, 99)(rng);
            if (!object.isAlive()) {
                continue;
            } else if (action < 50) {
                const Vec2 delta = chance(0.05) ? Vec2{} : Vec2{halves(-4, 4), halves(-4, 4)};
                object.move(delta.x, delta.y);
                model.moveBy(id, delta);
            } else if (action < 65) {
                const Vec2 target{halves(-spread, spread), halves(-spread, spread)};
                object.moveTo(target.x, target.y);
                model.moveTo(id, target);
            } else if (action < 72) {
                // A frame starts; some objects ask what they touch, twice for
                // some (the lists add up within the frame).
                scene->m_Collisions.beginFrame();
                model.beginFrame();
                for (int ask = 0; ask < 6; ++ask) {
                    auto& asker = *objects[pick(objects.size())];
                    const auto expected = model.isColliding(asker.getId());
                    if (!expected) {
                        EXPECT_THROW(asker.isColliding(), std::out_of_range);
                        continue;
                    }
                    const std::vector<Hit> actual = asker.isColliding();
                    ASSERT_TRUE(sameHits(actual, *expected))
                        << "step " << step << ", object " << asker.getId() << ": " << actual.size() << " hits, expected "
                        << expected->size();
                    hitLists += expected->size() > 1;
                }
            } else if (action < 77) {
                addBox(object);
            } else if (action < 80) {
                // A box added to an object that overlaps something already.
                std::vector<uint32_t> overlapping;
                for (const auto& other : objects)
                    if (other->isAlive() && model.overlapsAnything(other->getId()))
                        overlapping.push_back(other->getId());
                if (!overlapping.empty()) {
                    const uint32_t chosen = overlapping[pick(overlapping.size())];
                    for (auto& other : objects)
                        if (other->getId() == chosen)
                            addBox(*other);
                }
            } else if (action < 85) {
                enable(object);
            } else if (action < 87) {
                object.kill();
                model.kill(id);
            } else if (action < 89) {
                // Killing an object that overlaps something.
                for (auto& other : objects) {
                    if (other->isAlive() && model.overlapsAnything(other->getId())) {
                        model.kill(other->getId());
                        other->kill();
                        break;
                    }
                }
            } else if (action < 93) {
                spawnOne();
            } else if (action < 95) {
                scene->m_Inactive = model.inactive = !model.inactive;
            } else if (action < 97) {
                // A sprite without boxes moves, then an object with boxes
                // moves next to it, then the sprite gets a box: in the grid it
                // takes its place by its first move, before the other.
                const Vec2 at{halves(-spread, spread), halves(-spread, spread)};
                Object& sprite = spawnAt(at);
                sprite.move(1, 0);
                model.moveBy(sprite.getId(), {1, 0});
                if (model.boxes.count(id)) {
                    object.moveTo(at.x + 2, at.y);
                    model.moveTo(id, {at.x + 2, at.y});
                }
                addBox(sprite);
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
            deepest = std::max(deepest, nextChainOrder);
        }
        corrections += model.corrections;
        shoves += model.shoves;
        limitsReached += model.limitsReached;
    }
    // The scenes did exercise push-out, the push limit and ordered hit lists.
    EXPECT_GT(corrections, 3 * rounds);
    EXPECT_GT(shoves, 30 * rounds);
    EXPECT_GT(limitsReached, rounds / 8);
    EXPECT_GT(hitLists, rounds);
    std::printf("push-out checked over %d rounds: %d corrections, %d lower-order pushes, the push limit reached in %d "
                "moves, %d hit lists of several hits, chains of up to %d orders\n",
                rounds, corrections, shoves, limitsReached, hitLists, deepest);
}

// --- the push limit, deep chains, the order index ----------------------------

// Spawns the same objects in the scene and in the model.
struct Mirror {
    Scene& scene;
    PlainModel& model;
    std::function<std::shared_ptr<Object>(Scene&, Vec2)> spawn;

    std::shared_ptr<Object> body(Vec2 pos, float hw, float hh, std::optional<int32_t> order = std::nullopt)
    {
        auto object = spawn(scene, pos);
        object->addCollisionBox(0, 0, hw, hh);
        model.positions[object->getId()] = pos;
        model.addBox(object->getId(), box(0, 0, hw, hh));
        if (order) {
            object->enableAutoCollides(*order);
            model.orders[object->getId()] = *order;
        }
        return object;
    }
};

class PushLimit : public CollisionTest {
protected:
    Mirror mirror(Scene& scene, PlainModel& model)
    {
        return Mirror{scene, model, [this](Scene& into, Vec2 pos) { return spawn(into, pos.x, pos.y); }};
    }
};

void expectSamePositions(const std::vector<std::shared_ptr<Object>>& objects, const PlainModel& model)
{
    for (const auto& object : objects) {
        const Vec2 expected = model.positions.at(object->getId());
        const Vec2 actual = object->getPos();
        EXPECT_EQ(std::memcmp(&expected, &actual, sizeof(Vec2)), 0)
            << "object " << object->getId() << ": expected (" << expected.x << ", " << expected.y << "), got ("
            << actual.x << ", " << actual.y << ")";
    }
}

TEST_F(PushLimit, AWedgedObjectUnderFortyOrdersIsPushedAtMostThatOften)
{
    // Orders 1..40 apart, then an object of order 0 overlapping two walls:
    // each lower object's resolution pushes it once more, so without a
    // limit one move would push it about 2^40 times.
    auto scene = makeScene(0);
    PlainModel model;
    Mirror mirror = this->mirror(*scene, model);
    std::vector<std::shared_ptr<Object>> objects;
    for (int order = 1; order <= 40; ++order)
        objects.push_back(mirror.body({order * 20.0f, 500}, 2, 2, order));
    objects.push_back(mirror.body({-6, 0}, 5, 50));
    objects.push_back(mirror.body({6, 0}, 5, 50));
    objects.push_back(mirror.body({0, 0}, 2, 2, 0));
    objects[39]->move(0.5f, 0);
    model.moveBy(objects[39]->getId(), {0.5f, 0});
    EXPECT_EQ(model.limitsReached, 1);
    EXPECT_EQ(model.shoves, 8 * 41 + 64);
    expectSamePositions(objects, model);
}

TEST_F(PushLimit, AnObjectPushedIntoReachBeforeTheLimitIsStillAnObstacle)
{
    // The wedged object's right edge swings through 11.75 (cell column 0
    // only), 13.75 (column 1, 1.5 into the object above it) and 12.25. Left
    // at 13.75 by the last push before the limit, it must still be met by
    // the object above, which had not had it near when its resolution last
    // looked. That object is the mover, or one of order 2 whose resolution
    // goes on after one or two pushes below it.
    int corrected = 0;
    for (const bool moverAbove : {true, false}) {
        for (int orders = 8; orders <= 11; ++orders) {
            SCOPED_TRACE(std::to_string(orders) + (moverAbove ? " orders, the mover above" : " orders, order 2 above"));
            auto scene = makeScene(orders);
            PlainModel model;
            Mirror mirror = this->mirror(*scene, model);
            std::vector<std::shared_ptr<Object>> objects;
            const Vec2 above{15.25f, 5.5f};
            objects.push_back(mirror.body(moverAbove ? above : Vec2{0, 900}, 3, 2, orders + 1)); // the mover
            for (int order = 1; order <= orders; ++order)
                objects.push_back(mirror.body(!moverAbove && order == 2 ? above : Vec2{order * 20.0f, 500}, 3, 2,
                                              order));
            objects.push_back(mirror.body({4.75f, 0}, 5, 3));
            objects.push_back(mirror.body({16.75f, 0}, 5, 3));
            objects.push_back(mirror.body({9.75f, 0}, 2, 6, 0));
            objects[0]->move(0.25f, 0);
            model.moveBy(objects[0]->getId(), {0.25f, 0});
            expectSamePositions(objects, model);
            corrected += model.corrections + (model.shoves > static_cast<int>(model.limit));
        }
    }
    EXPECT_GT(corrected, 1);
}

// Positions for a manager on its own: a scene's ids, (0 << 24) | index.
struct LoosePositions {
    std::vector<Vec2> at;

    PositionAccess access()
    {
        PositionAccess access;
        access.owner = this;
        access.read = [](const void* owner, uint32_t id) { return static_cast<const LoosePositions*>(owner)->at.at(id); };
        access.write = [](void* owner, uint32_t id, Vec2 pos) { static_cast<LoosePositions*>(owner)->at.at(id) = pos; };
        return access;
    }
};

TEST(PushOutDepth, AHundredThousandOrdersInOneMoveUseNoCallStack)
{
    // Ids ascend while orders descend: the highest order's move resolves
    // every lower one in turn on the way down to the lowest, which stands
    // half in a wall.
    constexpr uint32_t kCount = 100000;
    LoosePositions positions;
    positions.at.resize(kCount + 2);
    CollisionManager manager(positions.access());
    for (uint32_t id = 1; id <= kCount; ++id) {
        positions.at[id] = {static_cast<float>(id % 300) * 20.0f, static_cast<float>(id / 300) * 20.0f};
        manager.addBox(id, box(0, 0, 2, 2));
        manager.setAutoOrder(id, static_cast<int32_t>(kCount - id));
    }
    const uint32_t wall = kCount + 1;
    positions.at[wall] = {positions.at[kCount].x + 3.0f, positions.at[kCount].y + 0.5f};
    manager.addBox(wall, box(0, 0, 2, 2));
    const Vec2 lowest = positions.at[kCount];

    positions.at[1].x += 0.5f;
    const Vec2 correction = manager.moved(1, {0.5f, 0});
    EXPECT_EQ(correction.x, 0.0f);
    EXPECT_EQ(correction.y, 0.0f);
    // Pushed out of the wall along x (the smaller overlap), by 1.
    EXPECT_EQ(positions.at[kCount].x, lowest.x - 1.0f);
    EXPECT_EQ(positions.at[kCount].y, lowest.y);
    EXPECT_EQ(manager.overlappingCount(), 0u);
}

TEST(OrderIndexTest, FindsTheNextIdInARangeOfOrdersLikeAScan)
{
    std::mt19937 rng(5);
    for (const int distinct : {1, 2, 3, 7, 64, 1000}) {
        SCOPED_TRACE(std::to_string(distinct) + " orders");
        std::vector<std::pair<int32_t, uint32_t>> byId;
        for (uint32_t id = 1; id < 3000; id += 1 + rng() % 3)
            byId.emplace_back(static_cast<int32_t>(rng() % distinct) * 3 - 40, id);
        OrderIndex index;
        index.build(byId);
        for (int query = 0; query < 2000; ++query) {
            const int32_t a = static_cast<int32_t>(rng() % (3 * distinct + 10)) - 45;
            const int32_t b = static_cast<int32_t>(rng() % (3 * distinct + 10)) - 45;
            const int32_t lo = std::min(a, b), hi = std::max(a, b);
            const uint64_t from = rng() % 3100;
            uint64_t expected = OrderIndex::kNone;
            for (const auto& [order, id] : byId)
                if (order >= lo && order <= hi && id >= from) {
                    expected = id;
                    break;
                }
            ASSERT_EQ(index.next(lo, hi, from), expected) << "[" << lo << ", " << hi << "] from " << from;
        }
    }
}

} // namespace
} // namespace velmora
