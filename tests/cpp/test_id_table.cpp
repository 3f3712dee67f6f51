// The id table against a plain std::map: random inserts, overwrites and
// erasures over ids of a few owners, spread over many pages.
#include "Types/IdTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

using velmora::types::IdTable;

namespace {

std::vector<std::pair<uint32_t, int>> entriesOf(const IdTable<int>& table)
{
    std::vector<std::pair<uint32_t, int>> entries;
    table.forEach([&](uint32_t id, int value) { entries.emplace_back(id, value); });
    return entries;
}

} // namespace

TEST(IdTable, FollowsAMapThroughRandomChanges)
{
    IdTable<int> table;
    std::map<uint32_t, int> reference;
    std::mt19937 random(7);
    // Owners 0, 1 and 255 (the top byte), counters up to a few pages and the
    // last one.
    const uint32_t owners[] = {0u, 1u << 24, 255u << 24};
    for (int step = 0; step < 20000; ++step) {
        const uint32_t owner = owners[random() % 3];
        const uint32_t counter = random() % 8 == 0 ? 0xFFFFFFu - random() % 4 : random() % 5000;
        const uint32_t id = owner | counter;
        if (random() % 3 == 0) {
            EXPECT_EQ(table.erase(id), reference.erase(id) == 1);
        } else {
            const int value = static_cast<int>(random());
            table.set(id, value);
            reference[id] = value;
        }
        ASSERT_EQ(table.size(), reference.size());
        const auto found = reference.find(id);
        if (found == reference.end())
            EXPECT_EQ(table.find(id), nullptr);
        else
            EXPECT_EQ(*table.find(id), found->second);
    }
    // Every entry, in ascending id order.
    const std::vector<std::pair<uint32_t, int>> expected(reference.begin(), reference.end());
    EXPECT_EQ(entriesOf(table), expected);

    // Emptied pages are dropped, and the table works on afterwards.
    for (const auto& entry : reference)
        EXPECT_TRUE(table.erase(entry.first));
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(entriesOf(table).empty());
    table.set(5, 9);
    EXPECT_EQ(*table.find(5), 9);
}

TEST(IdTable, OwnersDoNotShareEntries)
{
    IdTable<int> table;
    table.set(1, 10);
    // The same counter under another owner is another id.
    EXPECT_EQ(table.find((1u << 24) | 1u), nullptr);
    EXPECT_FALSE(table.erase((3u << 24) | 1u));
    EXPECT_EQ(*table.find(1), 10);
    table.clear();
    EXPECT_EQ(table.find(1), nullptr);
    EXPECT_EQ(table.size(), 0u);
}
