// Scene: ids, the render list, batching, the inactive rules, removal, and
// the camera update driven with a known delta time.
#include "WorldFixture.h"

#include "High/Application.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

using SceneTest = testing::WorldTest;

// The live ids of a batch, in the order it draws them.
std::vector<uint32_t> idsOf(const SpriteBatches& batches, const SpriteBatch& batch)
{
    std::vector<uint32_t> ids;
    for (uint32_t chunk : batch.chunks)
        for (const Sprite& sprite : batches.chunks[chunk].sprites)
            if (sprite.alive)
                ids.push_back(sprite.id);
    return ids;
}

// Every id in the order the batches draw them.
std::vector<uint32_t> drawOrder(Scene& scene)
{
    std::vector<uint32_t> ids;
    const SpriteBatches batches = scene.buildBatches();
    for (const SpriteBatch* batch : batches)
        for (uint32_t id : idsOf(batches, *batch))
            ids.push_back(id);
    return ids;
}

TEST_F(SceneTest, IdsCarryTheSceneInTheTopByteAndCountFromOne)
{
    auto first = makeScene(0);
    auto second = makeScene(1);
    EXPECT_EQ(spawn(*first, 0, 0)->getId(), 1u);
    EXPECT_EQ(spawn(*first, 0, 0)->getId(), 2u);
    EXPECT_EQ(spawn(*second, 0, 0)->getId(), 16777217u);
    // Ids are never reused, even after a kill.
    auto third = spawn(*first, 0, 0);
    third->kill();
    EXPECT_EQ(spawn(*first, 0, 0)->getId(), 4u);
}

TEST_F(SceneTest, SpawnedObjectStartsAtItsPositionUnrotatedUnscaledAndTransparent)
{
    auto scene = makeScene(0);
    auto object = spawn(*scene, 3, -4);
    const Transform& t = scene->getTransform(object->getId());
    EXPECT_EQ(t.pos.x, 3.0f);
    EXPECT_EQ(t.pos.y, -4.0f);
    EXPECT_EQ(t.rot, 0.0f);
    EXPECT_EQ(t.scale.x, 1.0f);
    EXPECT_EQ(t.scale.y, 1.0f);
    const Color& c = scene->getObjectColor(object->getId());
    EXPECT_EQ(c.r + c.g + c.b + c.a, 0.0f);
    EXPECT_EQ(scene->getSprites().keyOf(object->getId()).texture, MaterialManager::kNoTexture);
    EXPECT_EQ(scene->getSprites().find(object->getId())->slot, 0);
}

TEST_F(SceneTest, BatchesGroupByZThenShaderThenTexture)
{
    auto scene = makeScene(0);
    // Spawned out of order on purpose.
    auto texturedTop = spawn(*scene, 0, 0, 1, true);
    auto basicTop = spawn(*scene, 0, 0, 1, false);
    auto basicBottom = spawn(*scene, 0, 0, -1, false);
    auto texturedTop2 = spawn(*scene, 0, 0, 1, true);
    auto other = spawn(*scene, 0, 0, 1, true);
    other->useTexture("@embed/Textures/No", 2); // same shader, another texture

    // Shader 1 is Texture (built first), shader 2 Basic; texture 1 is the
    // default checkerboard, texture 2 the one loaded for "No".
    const SpriteBatches batches = scene->buildBatches();
    struct Expected {
        int32_t z;
        ShaderHandle shader;
        TextureHandle texture;
        std::vector<uint32_t> ids;
    };
    const std::vector<Expected> expected = {
        {-1, 2, 0, {basicBottom->getId()}},
        {1, 1, 1, {texturedTop->getId(), texturedTop2->getId()}},
        {1, 1, 2, {other->getId()}},
        {1, 2, 0, {basicTop->getId()}},
    };
    ASSERT_EQ(batches.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(batches[i].key.z_index, expected[i].z) << i;
        EXPECT_EQ(batches[i].key.shader, expected[i].shader) << i;
        EXPECT_EQ(batches[i].key.texture, expected[i].texture) << i;
        EXPECT_EQ(idsOf(batches, batches[i]), expected[i].ids) << i; // equal z_index: by id
    }

    // Built again (as every frame), the result is the same.
    EXPECT_EQ(scene->buildBatches().size(), expected.size());
}

TEST_F(SceneTest, DrawOrderIsZThenIdAndFollowsSpawnsAndKills)
{
    auto scene = makeScene(0);
    auto a = spawn(*scene, 0, 0, 5);
    auto b = spawn(*scene, 0, 0, -2);
    auto c = spawn(*scene, 0, 0, 0);
    EXPECT_EQ(drawOrder(*scene), (std::vector<uint32_t>{b->getId(), c->getId(), a->getId()}));
    c->kill();
    auto d = spawn(*scene, 0, 0, -2);
    auto e = spawn(*scene, 0, 0, 9);
    EXPECT_EQ(drawOrder(*scene), (std::vector<uint32_t>{b->getId(), d->getId(), a->getId(), e->getId()}));
    // Each record is still reached through its id after others moved.
    a->moveTo(7, 8);
    EXPECT_EQ(scene->getTransform(a->getId()).pos.x, 7.0f);
    std::vector<float> ys;
    scene->getSprites().forEachInDrawOrder([&](const BatchKey&, const Sprite& sprite) { ys.push_back(sprite.transform.pos.y); });
    EXPECT_EQ(ys[2], 8.0f);
}

TEST_F(SceneTest, UseTextureMovesTheObjectToItsNewBatch)
{
    auto scene = makeScene(0);
    auto a = spawn(*scene, 0, 0, 0, true);
    auto b = spawn(*scene, 0, 0, 0, true);
    auto c = spawn(*scene, 0, 0, 0, true);
    ASSERT_EQ(scene->buildBatches().size(), 1u);
    a->useTexture("@embed/Textures/No", 1);
    const SpriteBatches batches = scene->buildBatches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(idsOf(batches, batches[0]), (std::vector<uint32_t>{b->getId(), c->getId()}));
    EXPECT_EQ(idsOf(batches, batches[1]), (std::vector<uint32_t>{a->getId()}));
    // Back again: it rejoins its old batch at its place by id.
    a->useTexture("@embed/Textures/Default", 3);
    const SpriteBatches back = scene->buildBatches();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(idsOf(back, back[0]), (std::vector<uint32_t>{a->getId(), b->getId(), c->getId()}));
    EXPECT_EQ(scene->getSprites().find(a->getId())->slot, 3);
}

TEST_F(SceneTest, ChurnKeepsEveryRecordReachableAndReleasesWhatDies)
{
    // Many rounds of spawning and killing, with survivors spread among them:
    // every live object must keep its own data, and the dead leave no more
    // than one tombstone per live record behind.
    auto scene = makeScene(0);
    std::vector<std::shared_ptr<Object>> live;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 1500; ++i)
            live.push_back(spawn(*scene, float(round), float(i), i % 4));
        for (std::size_t i = 0; i < live.size(); ++i)
            if (i % 3 != 0)
                live[i]->kill();
        std::vector<std::shared_ptr<Object>> kept;
        for (auto& object : live)
            if (object->isAlive())
                kept.push_back(object);
        live.swap(kept);
        if (round % 2 == 0)
            scene->buildBatches();
    }
    EXPECT_EQ(scene->getObjectCount(), live.size());
    for (const auto& object : live) {
        const Transform& t = scene->getTransform(object->getId());
        EXPECT_EQ(object->getPos().x, t.pos.x);
        EXPECT_EQ(scene->getSprites().find(object->getId())->id, object->getId());
    }
    std::size_t drawn = 0, records = 0;
    const SpriteBatches batches = scene->buildBatches();
    for (const SpriteBatch* batch : batches) {
        drawn += idsOf(batches, *batch).size();
        records += batch->records;
    }
    EXPECT_EQ(drawn, live.size());
    EXPECT_EQ(scene->getSprites().size(), live.size());
    EXPECT_LE(records, 2 * live.size());

    const uint32_t deadId = 2; // killed in the first round
    EXPECT_FALSE(scene->hasObject(deadId));
    EXPECT_EQ(scene->getSprites().find(deadId), nullptr);
}

TEST_F(SceneTest, FailedSpawnKeepsNothingAndUsesUpItsId)
{
    auto scene = makeScene(0);
    EXPECT_THROW(scene->spawnObject(makeQuadAsset(1, 1), makeSpriteMaterial("/no/such/shader", false), {0, 0}, 0),
                 std::runtime_error);
    EXPECT_FALSE(scene->hasObject(1));
    EXPECT_EQ(scene->getObjectCount(), 0u);
    EXPECT_EQ(scene->buildBatches().size(), 0u);
    // A shape that cannot be drawn: its mesh entry goes again.
    MeshAsset custom = makeQuadAsset(1, 1);
    custom.shape = MeshShape::Custom;
    EXPECT_THROW(scene->spawnObject(custom, makeSpriteMaterial("@embed/Shaders/Basic", false), {0, 0}, 0),
                 std::runtime_error);
    EXPECT_EQ(context->m_Meshes.size(), 0u);
    EXPECT_EQ(spawn(*scene, 0, 0)->getId(), 3u);
}

TEST_F(SceneTest, KilledObjectReadsDefaultsAndKillingTwiceIsHarmless)
{
    auto scene = makeScene(0);
    auto object = spawn(*scene, 4, 4);
    object->rotate(10);
    object->kill();
    EXPECT_FALSE(object->isAlive());
    EXPECT_EQ(object->getPos().x, 0.0f);
    EXPECT_EQ(object->getRot(), 0.0f);
    EXPECT_EQ(object->getScale().x, 0.0f);
    EXPECT_NO_THROW(object->kill());
    EXPECT_NO_THROW(object->move(1, 1));
    EXPECT_THROW(scene->removeObject(object->getId()), std::runtime_error);
    try {
        scene->removeObject(object->getId());
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Trying to delete Object with invalid id: 1");
    }

    // A handle never keeps its scene alive.
    auto survivor = spawn(*scene, 0, 0);
    scene.reset();
    EXPECT_FALSE(survivor->isAlive());
    EXPECT_NO_THROW(survivor->setColor(1, 1, 1, 1));
}

TEST_F(SceneTest, RotateAccumulatesAndSetRotationReplaces)
{
    auto scene = makeScene(0);
    auto object = spawn(*scene, 0, 0);
    object->rotate(90);
    object->rotate(90);
    EXPECT_EQ(object->getRot(), 180.0f);
    object->setRotation(-30);
    EXPECT_EQ(object->getRot(), -30.0f);
}

TEST_F(SceneTest, CameraBandProjectionAndView)
{
    auto scene = makeScene(0);
    float viewWidth = 0, viewHeight = 0;
    ASSERT_TRUE(computeViewSize(1280, 720, viewWidth, viewHeight));
    scene->updateCamera(viewWidth, viewHeight, 0.0f);
    const Camera& camera = scene->m_Camera;
    EXPECT_NEAR(camera.right, 177.78f, 0.01f);
    EXPECT_NEAR(camera.left, -177.78f, 0.01f);
    EXPECT_EQ(camera.top, 100.0f);
    EXPECT_EQ(camera.bottom, -100.0f);
    EXPECT_FLOAT_EQ(camera.projection[0][0], 2.0f / viewWidth);
    EXPECT_FLOAT_EQ(camera.projection[1][1], 0.01f);
    EXPECT_EQ(camera.projection[2][2], -1.0f);
    EXPECT_EQ(camera.projection[3][3], 1.0f);

    // A world point p lands at zoom * (p - pos) in view space.
    scene->m_Camera.moveTo(10, 20);
    scene->m_Camera.zoom(2);
    scene->updateCamera(viewWidth, viewHeight, 0.0f);
    const glm::vec4 p = camera.view * glm::vec4(15, 10, 0, 1);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, -20.0f);
}

TEST(ViewSize, FollowsTheAspectRatioAndRefusesAnEmptyFramebuffer)
{
    struct Case {
        int width, height;
        bool drawn;
        float viewWidth;
    };
    for (const Case& c : {Case{1280, 720, true, 355.5555556f}, Case{320, 240, true, 266.6666667f},
                          Case{800, 0, false, 0}, Case{0, 600, false, 0}}) {
        float viewWidth = 0, viewHeight = 0;
        EXPECT_EQ(computeViewSize(c.width, c.height, viewWidth, viewHeight), c.drawn) << c.width << "x" << c.height;
        if (c.drawn) {
            EXPECT_FLOAT_EQ(viewWidth, c.viewWidth);
            EXPECT_EQ(viewHeight, 200.0f);
        }
    }
}

TEST_F(SceneTest, FollowGlidesFrameRateIndependently)
{
    auto scene = makeScene(0);
    auto target = spawn(*scene, 100, 0);
    scene->m_Camera.follow(*target);
    scene->updateCamera(200, 200, 0.1f);
    EXPECT_NEAR(scene->m_Camera.pos.x, 100.0f * (1.0f - std::exp(-0.5f)), 1e-3f); // about 39.35
    EXPECT_EQ(scene->m_Camera.pos.y, 0.0f);

    // Ten frames of 0.01 s end where one frame of 0.1 s does.
    auto other = makeScene(1);
    auto target2 = spawn(*other, 100, 0);
    other->m_Camera.follow(*target2);
    for (int i = 0; i < 10; ++i)
        other->updateCamera(200, 200, 0.01f);
    EXPECT_NEAR(other->m_Camera.pos.x, scene->m_Camera.pos.x, 1e-3f);

    // dt 0 does not move; the follow offset shifts the goal.
    scene->m_Camera.setFollowOffset(0, 50);
    const float before = scene->m_Camera.pos.x;
    scene->updateCamera(200, 200, 0.0f);
    EXPECT_EQ(scene->m_Camera.pos.x, before);
    scene->updateCamera(200, 200, 1000.0f);
    EXPECT_EQ(scene->m_Camera.pos.x, 100.0f);
    EXPECT_EQ(scene->m_Camera.pos.y, 50.0f);
}

TEST_F(SceneTest, FollowStopsWhenTheTargetIsGone)
{
    auto scene = makeScene(0);
    auto target = spawn(*scene, 100, 0);
    scene->m_Camera.follow(*target);
    scene->updateCamera(200, 200, 0.1f);
    const float where = scene->m_Camera.pos.x;
    target->kill();
    EXPECT_FALSE(scene->m_Camera.following);
    scene->updateCamera(200, 200, 0.1f);
    EXPECT_EQ(scene->m_Camera.pos.x, where);

    // An object of another scene is no target here: the next update stops.
    auto other = makeScene(1);
    auto stranger = spawn(*other, 50, 50);
    scene->m_Camera.follow(*stranger);
    const glm::mat4 viewBefore = scene->m_Camera.view;
    scene->m_Camera.moveTo(1, 1);
    scene->updateCamera(200, 200, 0.1f);
    EXPECT_FALSE(scene->m_Camera.following);
    EXPECT_EQ(scene->m_Camera.view, viewBefore); // kept for this one frame
}

TEST_F(SceneTest, TheLastIdOfTheLastSceneByteCanBeFollowed)
{
    // Scene 255's last object has id 0xFFFFFFFF, which once meant "nobody".
    auto scene = makeScene(255);
    scene->setNextIndices(Scene::kLastIndex, 1);
    auto last = spawn(*scene, 100, 0);
    ASSERT_EQ(last->getId(), 0xFFFFFFFFu);
    scene->m_Camera.follow(*last);
    scene->updateCamera(200, 200, 1000.0f);
    EXPECT_TRUE(scene->m_Camera.following);
    EXPECT_EQ(scene->m_Camera.pos.x, 100.0f);
    last->kill();
    EXPECT_FALSE(scene->m_Camera.following);
}

TEST_F(SceneTest, ScenesSharingATopByteFollowOnlyTheirOwnObjects)
{
    // Scene 256 issues the same ids as scene 0: a camera of one never
    // follows an object of the other, though the id matches one of its own.
    auto first = makeScene(0);
    auto wrapped = makeScene(256);
    auto mine = spawn(*first, 10, 0);
    auto theirs = spawn(*wrapped, 50, 0);
    ASSERT_EQ(mine->getId(), theirs->getId());
    first->m_Camera.follow(*theirs);
    first->updateCamera(200, 200, 1000.0f);
    EXPECT_FALSE(first->m_Camera.following);
    EXPECT_EQ(first->m_Camera.pos.x, 0.0f);
    theirs->kill();
    EXPECT_TRUE(mine->isAlive());
    EXPECT_EQ(mine->getPos().x, 10.0f);
}

} // namespace
} // namespace velmora
