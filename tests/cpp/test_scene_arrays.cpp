// Scene's array calls (moveObjectsTo, setRotations, setObjectColors,
// getPositions) against the single calls, record by record: the rotation's
// sine and cosine, colours, skipped ids, the inactive rule, and the chunk
// boxes that culling trusts.
#include "WorldFixture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace velmora {
namespace {

using SceneArraysTest = testing::WorldTest;

template <typename T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// What drawing reads of a sprite, compared bit for bit.
void expectSameRecords(const Scene& expected, const Scene& got, uint32_t expectedId, uint32_t gotId)
{
    const Sprite* a = expected.getSprites().find(expectedId);
    const Sprite* b = got.getSprites().find(gotId);
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a)
        return;
    EXPECT_TRUE(sameBits(a->transform.pos, b->transform.pos)) << expectedId;
    EXPECT_TRUE(sameBits(a->transform.rot, b->transform.rot)) << expectedId;
    EXPECT_TRUE(sameBits(a->turn.cosA, b->turn.cosA) && sameBits(a->turn.sinA, b->turn.sinA)) << expectedId;
    EXPECT_TRUE(sameBits(a->color.r, b->color.r) && sameBits(a->color.g, b->color.g)
                && sameBits(a->color.b, b->color.b) && sameBits(a->color.a, b->color.a))
        << expectedId;
}

} // namespace

TEST_F(SceneArraysTest, ArraysWriteWhatTheSingleCallsWrite)
{
    auto singles = makeScene(0);
    auto arrays = makeScene(1);
    std::vector<std::shared_ptr<Object>> handles;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 6; ++i) {
        handles.push_back(spawn(*singles, static_cast<float>(i), 0));
        ids.push_back(spawn(*arrays, static_cast<float>(i), 0)->getId());
    }
    handles[2]->kill();
    arrays->removeObject(ids[2]);
    ids.push_back(ids[0] + 1000); // never spawned: skipped as well

    // Doubles that do not fit a float round as a call's arguments do;
    // -0.0 after 0.0 is a new rotation (its bits differ) with the same turn.
    const std::vector<double> angles{0.1, -0.0, 1e10, 90, 33.3333333333, 359.99999999, 7};
    const std::vector<double> positions{0.1, 1.0 / 3, -2, 5, 9, 9, 1e-40, 4, 8, 8, 2.5, -2.5, 1, 1};
    const std::vector<float> colors{1, 0, 0, 1, 0.5f, 0.25f, 0.125f, 1, 1, 1, 1, 1, 0, 0, 0, 0,
                                    0.3f, 0.6f, 0.9f, 0.1f, 2, -1, 0, 1, 1, 1, 1, 1};
    for (std::size_t i = 0; i < handles.size(); ++i) {
        handles[i]->moveTo(static_cast<float>(positions[2 * i]), static_cast<float>(positions[2 * i + 1]));
        handles[i]->setRotation(static_cast<float>(angles[i]));
        handles[i]->setColor(colors[4 * i], colors[4 * i + 1], colors[4 * i + 2], colors[4 * i + 3]);
    }
    arrays->moveObjectsTo(ids.data(), ids.size(), positions.data());
    arrays->setRotations(ids.data(), ids.size(), angles.data());
    arrays->setObjectColors(ids.data(), ids.size(), colors.data());
    for (std::size_t i = 0; i < handles.size(); ++i)
        expectSameRecords(*singles, *arrays, handles[i]->getId(), ids[i]);
    EXPECT_FALSE(arrays->hasObject(ids.back()));

    std::vector<float> read(2 * ids.size(), 7.0f);
    arrays->getPositions(ids.data(), ids.size(), read.data());
    EXPECT_EQ(read[4], 0.0f); // killed
    EXPECT_EQ(read[5], 0.0f);
    EXPECT_EQ(read[12], 0.0f); // never spawned
    EXPECT_EQ(read[13], 0.0f);
    EXPECT_EQ(read[0], 0.1f);
    EXPECT_EQ(read[1], static_cast<float>(1.0 / 3));
}

TEST_F(SceneArraysTest, AnInactiveSceneKeepsItsRecords)
{
    auto scene = makeScene(0);
    const uint32_t id = spawn(*scene, 3, 4)->getId();
    scene->m_Inactive = true;
    const float position[] = {9, 9};
    const float angle[] = {45};
    const float color[] = {1, 1, 1, 1};
    scene->moveObjectsTo(&id, 1, position);
    scene->setRotations(&id, 1, angle);
    scene->setObjectColors(&id, 1, color);
    const Sprite& sprite = *scene->getSprites().find(id);
    EXPECT_EQ(sprite.transform.pos.x, 3.0f);
    EXPECT_EQ(sprite.transform.pos.y, 4.0f);
    EXPECT_EQ(sprite.transform.rot, 0.0f);
    EXPECT_EQ(sprite.turn.sinA, 0.0f);
    EXPECT_EQ(sprite.color.a, 0.0f);
}

TEST_F(SceneArraysTest, MovesAndTurnsMakeTheirChunkMeasureItsBoxAgain)
{
    // The renderer passes over a chunk whose known box is off screen: a
    // sprite moved or turned without its chunk's box being forgotten would
    // stay invisible where it now stands.
    auto scene = makeScene(0);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 300; ++i) // more than one chunk
        ids.push_back(spawn(*scene, static_cast<float>(i), 0)->getId());
    const auto markAllKnown = [&] {
        const SpriteBatches batches = scene->buildBatches();
        for (const SpriteBatch* batch : batches)
            for (uint32_t chunk : batch->chunks)
                batches.chunks[chunk].boundsKnown = true;
    };
    const auto known = [&] {
        std::vector<bool> flags;
        const SpriteBatches batches = scene->buildBatches();
        for (const SpriteBatch* batch : batches)
            for (uint32_t chunk : batch->chunks)
                flags.push_back(batches.chunks[chunk].boundsKnown);
        return flags;
    };
    ASSERT_EQ(known().size(), 2u);

    markAllKnown();
    const float to[] = {5000, 5000};
    scene->moveObjectsTo(&ids[290], 1, to);
    EXPECT_EQ(known(), (std::vector<bool>{true, false}));

    markAllKnown();
    const float angle[] = {45};
    scene->setRotations(&ids[10], 1, angle);
    EXPECT_EQ(known(), (std::vector<bool>{false, true}));
}

} // namespace velmora
