// The inline list against a plain std::vector: random appends and removals
// across the inline/heap boundary, copies and moves of lists of every
// length, and a heap block given back when the list empties; as a list of
// ids and as an object's boxes.
#include "Collision/AABB.h"
#include "Collision/CellTable.h"
#include "Collision/SpatialGrid.h"
#include "Types/InlineList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

using velmora::collision::AABB;
using IdList = velmora::types::InlineList<uint32_t, 4>;
using BoxList = velmora::types::InlineList<AABB, 1>;

namespace {

std::vector<uint32_t> idsOf(const IdList& list)
{
    return {list.begin(), list.end()};
}

IdList listOf(const std::vector<uint32_t>& ids)
{
    IdList list;
    for (uint32_t id : ids)
        list.push_back(id);
    return list;
}

} // namespace

TEST(IdList, FollowsAVectorThroughRandomChanges)
{
    std::mt19937 random(11);
    // Several lists at once, so that lengths wander around kInline and well
    // past it; few distinct ids, so that removals find repeats.
    std::vector<IdList> lists(8);
    std::vector<std::vector<uint32_t>> reference(8);
    for (int step = 0; step < 40000; ++step) {
        const std::size_t which = random() % lists.size();
        IdList& list = lists[which];
        std::vector<uint32_t>& expected = reference[which];
        const uint32_t id = random() % 12;
        switch (random() % 5) {
        case 0:
        case 1:
            list.push_back(id);
            expected.push_back(id);
            break;
        case 2: {
            const auto kept = std::remove(expected.begin(), expected.end(), id);
            const uint32_t removed = static_cast<uint32_t>(expected.end() - kept);
            expected.erase(kept, expected.end());
            EXPECT_EQ(list.remove(id), removed);
            break;
        }
        case 3: { // an id moved to the end
            const auto kept = std::remove(expected.begin(), expected.end(), id);
            expected.erase(kept, expected.end());
            expected.push_back(id);
            list.remove(id);
            list.push_back(id);
            break;
        }
        default:
            if (random() % 50 == 0) {
                list.clear();
                expected.clear();
            }
            break;
        }
        ASSERT_EQ(list.size(), expected.size());
        ASSERT_EQ(list.empty(), expected.empty());
        ASSERT_EQ(idsOf(list), expected);
        // A list that fits inline keeps no heap block once emptied.
        if (list.empty())
            EXPECT_FALSE(list.onHeap());
        if (list.size() > IdList::kInline)
            EXPECT_TRUE(list.onHeap());
    }
}

TEST(IdList, CopiesAndMovesKeepEveryIdInOrder)
{
    for (uint32_t length = 0; length <= 3 * IdList::kInline; ++length) {
        SCOPED_TRACE(length);
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < length; ++i)
            ids.push_back(100 + i * 7);
        const IdList original = listOf(ids);
        EXPECT_EQ(original.onHeap(), length > IdList::kInline);
        for (uint32_t i = 0; i < length; ++i)
            EXPECT_EQ(original[i], ids[i]);

        IdList copy(original);
        EXPECT_EQ(idsOf(copy), ids);
        copy.push_back(1); // the copy has storage of its own
        EXPECT_EQ(idsOf(original), ids);

        IdList moved(std::move(copy));
        std::vector<uint32_t> longer = ids;
        longer.push_back(1);
        EXPECT_EQ(idsOf(moved), longer);
        EXPECT_TRUE(copy.empty());
        EXPECT_FALSE(copy.onHeap());
        copy.push_back(5); // a moved-from list is an empty one
        EXPECT_EQ(idsOf(copy), std::vector<uint32_t>{5});

        // Assignment over lists short and long, and onto itself.
        IdList target = listOf({1, 2, 3, 4, 5, 6, 7});
        target = original;
        EXPECT_EQ(idsOf(target), ids);
        IdList shortTarget = listOf({9});
        shortTarget = std::move(moved);
        EXPECT_EQ(idsOf(shortTarget), longer);
        IdList& same = target;
        target = same;
        EXPECT_EQ(idsOf(target), ids);
        target = std::move(same);
        EXPECT_EQ(idsOf(target), ids);
    }
}

TEST(IdList, PageIdsFitInAGridSlotBesideItsPage)
{
    // A page's coordinates and both its lists in half a cache line, aligned
    // to it: two pages to a line.
    using namespace velmora::collision;
    using Slot = CellTable<CellKey, PageIds, CellKeyHash>::Slot;
    EXPECT_EQ(sizeof(Slot), 32u);
    EXPECT_EQ(alignof(Slot), 32u);
}

TEST(BoxList, KeepsTheFirstBoxInlineAndTheOthersInOrder)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (int round = 0; round < 200; ++round) {
        BoxList boxes;
        std::vector<AABB> expected;
        const int count = static_cast<int>(random() % 9);
        for (int i = 0; i < count; ++i) {
            const AABB box{{coordinate(random), coordinate(random)}, coordinate(random), coordinate(random)};
            boxes.push_back(box);
            expected.push_back(box);
            ASSERT_EQ(boxes.onHeap(), expected.size() > BoxList::kInline);
        }
        const BoxList copy = boxes;
        for (const BoxList* list : {static_cast<const BoxList*>(&boxes), &copy}) {
            ASSERT_EQ(list->size(), expected.size());
            ASSERT_EQ(static_cast<std::size_t>(list->end() - list->begin()), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(std::memcmp(&(*list)[i], &expected[i], sizeof(AABB)), 0) << i;
        }
        boxes.clear();
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(boxes.onHeap());
        EXPECT_EQ(copy.size(), expected.size());
    }
}
