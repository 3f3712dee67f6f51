// SpriteStore: the drawing order kept up to date change by change, checked
// against sorting everything afresh after interleaved spawns, kills and
// texture changes (seeded, so a failure repeats).
#include "World/SpriteStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace velmora {
namespace {

struct Expected {
    BatchKey key;
    bool quad = true;
};

// What the store holds, as (key, id) in drawing order.
std::vector<std::pair<BatchKey, uint32_t>> drawOrderOf(const SpriteStore& store)
{
    std::vector<std::pair<BatchKey, uint32_t>> order;
    store.forEachInDrawOrder([&](const BatchKey& key, const Sprite& sprite) { order.emplace_back(key, sprite.id); });
    return order;
}

// The same, from the model: everything sorted by key, then id.
std::vector<std::pair<BatchKey, uint32_t>> sortedOrderOf(const std::map<uint32_t, Expected>& live)
{
    std::vector<std::pair<BatchKey, uint32_t>> order;
    for (const auto& [id, expected] : live)
        order.emplace_back(expected.key, id);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    return order;
}

// The shape the renderer relies on: batches in key order, none empty; in
// each, chunks of at most kMaxSprites records with ascending ids, every
// chunk holding a live record and no more tombstones than live ones, and
// the counts right.
void expectWellFormed(SpriteStore& store)
{
    const SpriteBatches batches = store.batches();
    for (std::size_t b = 0; b < batches.size(); ++b) {
        const SpriteBatch& batch = batches[b];
        if (b > 0)
            ASSERT_TRUE(batches[b - 1].key < batch.key) << "batch " << b;
        ASSERT_FALSE(batch.chunks.empty());
        uint32_t records = 0, nonQuads = 0, lastLive = 0, lastId = 0;
        for (uint32_t c : batch.chunks) {
            const SpriteChunk& chunk = batches.chunks[c];
            ASSERT_EQ(chunk.batch, &batch);
            ASSERT_FALSE(chunk.sprites.empty());
            ASSERT_LE(chunk.sprites.size(), SpriteChunk::kMaxSprites);
            uint32_t live = 0;
            for (const Sprite& sprite : chunk.sprites) {
                ASSERT_GE(sprite.id, lastId);
                lastId = sprite.id;
                if (!sprite.alive)
                    continue;
                ASSERT_GT(sprite.id, lastLive);
                lastLive = sprite.id;
                ++live;
                nonQuads += sprite.shape != MeshShape::Quad ? 1 : 0;
            }
            ASSERT_EQ(chunk.live, live);
            ASSERT_GT(live, 0u);
            ASSERT_LE(chunk.sprites.size() - live, live);
            records += static_cast<uint32_t>(chunk.sprites.size());
        }
        ASSERT_EQ(batch.records, records);
        ASSERT_EQ(batch.nonQuads, nonQuads);
    }
}

TEST(SpriteStore, DrawOrderFollowsEveryChangeAsAFullSortWould)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        SpriteStore store;
        std::map<uint32_t, Expected> live;
        std::vector<uint32_t> ids; // live ids, for picking one
        const BatchKey keys[] = {{0, 1, 0}, {1, 2, 0}, {2, 2, 0}, {3, 2, 0}, {0, 1, -4}, {5, 3, 7}};
        uint32_t nextId = (7u << 24) | 1u;

        const auto pick = [&]() -> uint32_t {
            const std::size_t at = random() % ids.size();
            return ids[at];
        };
        for (int step = 0; step < 12000; ++step) {
            const unsigned action = random() % 10;
            uint32_t touched = 0;
            if (action < 5 || ids.empty()) {
                // Spawns come in bursts into one key, as games spawn them.
                const BatchKey key = keys[random() % 3 == 0 ? random() % 6 : (step / 500) % 6];
                Sprite sprite;
                sprite.id = nextId++;
                sprite.transform.pos = {static_cast<float>(sprite.id & 0xFFFFFF), 0.0f};
                sprite.shape = random() % 13 == 0 ? MeshShape::Triangle : MeshShape::Quad;
                store.insert(sprite, key);
                live[sprite.id] = Expected{key, sprite.shape == MeshShape::Quad};
                ids.push_back(sprite.id);
                touched = sprite.id;
            } else if (action < 8) {
                const uint32_t id = pick();
                ASSERT_TRUE(store.erase(id));
                ASSERT_FALSE(store.erase(id));
                live.erase(id);
                ids.erase(std::find(ids.begin(), ids.end(), id));
            } else {
                // Texture changes, often back and forth between two, so that
                // records rejoin batches where their tombstones still lie.
                const uint32_t id = pick();
                const BatchKey key = keys[1 + random() % 2];
                store.changeKey(id, key);
                live[id].key = key;
                touched = id;
            }
            if (touched) {
                const Sprite* sprite = store.find(touched);
                ASSERT_NE(sprite, nullptr);
                ASSERT_EQ(sprite->id, touched);
                ASSERT_TRUE(store.keyOf(touched) == live[touched].key);
            }
            if (step % 97 == 0 || step > 11900) {
                ASSERT_EQ(store.size(), live.size());
                ASSERT_EQ(drawOrderOf(store), sortedOrderOf(live)) << "step " << step;
                for (const auto& [id, expected] : live) {
                    const Sprite* sprite = store.find(id);
                    ASSERT_NE(sprite, nullptr) << id;
                    // Each id still reaches its own record.
                    ASSERT_EQ(sprite->transform.pos.x, static_cast<float>(id & 0xFFFFFF));
                    ASSERT_EQ(sprite->shape == MeshShape::Quad, expected.quad);
                }
                expectWellFormed(store);
            }
        }
        // Everything goes: no batch, no chunk is left behind.
        for (uint32_t id : ids)
            ASSERT_TRUE(store.erase(id));
        EXPECT_EQ(store.size(), 0u);
        EXPECT_EQ(store.batchCount(), 0u);
    }
}

std::vector<uint32_t> idsInDrawOrder(const SpriteStore& store)
{
    std::vector<uint32_t> ids;
    store.forEachInDrawOrder([&](const BatchKey&, const Sprite& sprite) { ids.push_back(sprite.id); });
    return ids;
}

TEST(SpriteStore, ARecordJoinsAFullChunkAtItsPlaceWherever)
{
    // A full chunk of even ids; an odd one joins it at each place, the
    // chunk splitting around it.
    const BatchKey a{0, 1, 0}, b{0, 2, 0};
    for (const uint32_t place : {0u, 1u, 127u, 128u, 129u, 130u, 255u, 256u}) {
        SCOPED_TRACE(place);
        SpriteStore store;
        Sprite sprite;
        std::vector<uint32_t> expected;
        for (uint32_t i = 1; i <= SpriteChunk::kMaxSprites; ++i) {
            sprite.id = 2 * i;
            store.insert(sprite, a);
            expected.push_back(sprite.id);
        }
        sprite.id = 2 * place + 1;
        store.insert(sprite, b);
        store.changeKey(sprite.id, a);
        expected.insert(expected.begin() + place, sprite.id);
        EXPECT_EQ(idsInDrawOrder(store), expected);
        expectWellFormed(store);
        EXPECT_EQ(store.find(sprite.id)->id, sprite.id);
    }
}

TEST(SpriteStore, ARecordThatMovesAwayAndBackLeavesTheOthersInOrder)
{
    // Id 256 ends the first chunk; it moves out (its tombstone stays there)
    // and back (into the next chunk, next to its own tombstone), then that
    // chunk empties and goes: the first chunk must stay.
    const BatchKey a{0, 1, 0}, b{0, 2, 0};
    SpriteStore store;
    Sprite sprite;
    for (uint32_t id = 1; id <= 300; ++id) {
        sprite.id = id;
        store.insert(sprite, a);
    }
    store.changeKey(256, b);
    store.changeKey(256, a);
    for (uint32_t id = 257; id <= 300; ++id)
        ASSERT_TRUE(store.erase(id));
    ASSERT_TRUE(store.erase(256));
    std::vector<uint32_t> expected;
    for (uint32_t id = 1; id <= 255; ++id)
        expected.push_back(id);
    EXPECT_EQ(idsInDrawOrder(store), expected);
    expectWellFormed(store);
}

TEST(SpriteStore, AMoveMakesItsChunksBoxUnknownAndNothingElse)
{
    SpriteStore store;
    Sprite sprite;
    for (uint32_t id = 1; id <= 600; ++id) {
        sprite.id = id;
        store.insert(sprite, BatchKey{});
    }
    SpriteBatches batches = store.batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_GE(batches[0].chunks.size(), 3u);
    for (uint32_t c : batches[0].chunks)
        batches.chunks[c].boundsKnown = true;
    store.findToMove(600);
    store.find(1)->color = Color{1, 1, 1, 1}; // a colour change moves nothing
    const std::vector<uint32_t>& chunks = batches[0].chunks;
    for (std::size_t i = 0; i < chunks.size(); ++i)
        EXPECT_EQ(batches.chunks[chunks[i]].boundsKnown, i + 1 < chunks.size()) << "chunk " << i;
    EXPECT_EQ(store.findToMove(601), nullptr);
}

} // namespace
} // namespace velmora
