// The id table against a plain std::map: random inserts, overwrites and
// erasures over ids of a few owners, spread over many pages; pages packed
// and spread out; what sparse ids cost.
#include "Types/IdTable.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(IdTable, OnePageFillsAndEmptiesInScatteredOrder)
{
    // Every id of one page (and the page after it) set in a scattered order,
    // then erased in another: the page goes from packed to spread and back,
    // and every value stays with its id throughout.
    IdTable<int> table;
    std::map<uint32_t, int> reference;
    std::vector<uint32_t> ids;
    for (uint32_t counter = 1024; counter < 2048 + 3; ++counter)
        ids.push_back((7u << 24) | counter);
    std::mt19937 random(11);
    std::shuffle(ids.begin(), ids.end(), random);
    const auto agrees = [&] {
        if (table.size() != reference.size())
            return false;
        for (uint32_t id : ids) {
            const auto found = reference.find(id);
            const int* value = table.find(id);
            if ((found == reference.end()) != (value == nullptr) || (value && *value != found->second))
                return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < ids.size(); ++i) {
        table.set(ids[i], static_cast<int>(i));
        reference[ids[i]] = static_cast<int>(i);
        if (i % 61 == 0 || i + 1 == ids.size())
            ASSERT_TRUE(agrees()) << "after " << i + 1 << " sets";
    }
    // Overwrites keep the entry where it is.
    const int* where = table.find(ids[5]);
    table.set(ids[5], -1);
    reference[ids[5]] = -1;
    EXPECT_EQ(table.find(ids[5]), where);
    std::shuffle(ids.begin(), ids.end(), random);
    bool refilled = false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_TRUE(table.erase(ids[i]));
        reference.erase(ids[i]);
        if (i % 61 == 0 || i + 1 == ids.size())
            ASSERT_TRUE(agrees()) << "after " << i + 1 << " erasures";
        // Packed below the threshold, then spread again by ids set back.
        if (reference.size() == 100 && !refilled) {
            refilled = true;
            for (int round = 0; round < 200; ++round) {
                const uint32_t id = ids[i - static_cast<std::size_t>(round)];
                table.set(id, round);
                reference[id] = round;
            }
            ASSERT_TRUE(agrees());
        }
    }
    const std::vector<std::pair<uint32_t, int>> expected(reference.begin(), reference.end());
    EXPECT_EQ(entriesOf(table), expected);
}

TEST(IdTable, LoneIdsCostLittleWhateverTheirSpacing)
{
    // 1 500 ids 1 024 apart (one per page) against 1 500 consecutive ones.
    IdTable<uint32_t> apart, together;
    for (uint32_t i = 0; i < 1500; ++i) {
        apart.set(i * 1024u + 1023u, i);
        together.set(i, i);
    }
    const double perApart = static_cast<double>(apart.memoryBytes()) / 1500;
    const double perTogether = static_cast<double>(together.memoryBytes()) / 1500;
    EXPECT_LT(perApart, 256.0);
    EXPECT_LT(perTogether, 8.0);
    for (uint32_t i = 0; i < 1500; ++i) {
        ASSERT_EQ(*apart.find(i * 1024u + 1023u), i);
        ASSERT_EQ(*together.find(i), i);
    }
    // A full page thinned out to a few ids is packed again.
    IdTable<uint32_t> thinned;
    for (uint32_t i = 0; i < 1024; ++i)
        thinned.set(i, i);
    const std::size_t full = thinned.memoryBytes();
    for (uint32_t i = 0; i < 1024; ++i)
        if (i % 64 != 0)
            thinned.erase(i);
    EXPECT_LT(thinned.memoryBytes() * 2, full);
    for (uint32_t i = 0; i < 1024; i += 64)
        EXPECT_EQ(*thinned.find(i), i);
}
