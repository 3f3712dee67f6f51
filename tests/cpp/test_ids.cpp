// Ids that run out: every counter stops with a clear error instead of
// wrapping onto ids that live objects or old handles still hold. The limits
// are reached through the counters' seams, not by millions of spawns.
#include "WorldFixture.h"

#include "High/Application.h"
#include "Text/UIManager.h"

#include <limits>

namespace velmora {
namespace {

using IdTest = testing::WorldTest;

std::string errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

TEST_F(IdTest, ASceneStopsAtItsLastObjectAndTextObjectId)
{
    auto scene = makeScene(3);
    auto old = spawn(*scene, 0, 0);
    old->kill();
    scene->setNextIndices(Scene::kLastIndex, Scene::kLastIndex);
    auto last = spawn(*scene, 0, 0);
    EXPECT_EQ(last->getId(), (3u << 24) | 0xFFFFFFu);
    EXPECT_EQ(scene->spawnTextObject(0, 0, "t", 10)->getId(), (3u << 24) | 0xFFFFFFu);

    EXPECT_EQ(errorOf([&] { spawn(*scene, 0, 0); }),
              "[Scene] Scene 3 has run out of object ids: it has spawned 16777215 of them; use a new scene.");
    EXPECT_EQ(errorOf([&] { scene->spawnTextObject(0, 0, "t", 10); }),
              "[Scene] Scene 3 has run out of text object ids: it has spawned 16777215 of them; use a new scene.");
    // Nothing wrapped round: the old handle stays dead, the last one alive.
    EXPECT_FALSE(old->isAlive());
    EXPECT_TRUE(last->isAlive());
    EXPECT_EQ(scene->getObjectCount(), 1u);
}

TEST_F(IdTest, ScenesSharingATopByteNeverShareAMesh)
{
    // Scene 256 issues ids with the same top byte as scene 0; each keeps its
    // own sprites, but meshes that are not quads live in the one shared
    // manager, so an id whose mesh is kept there is passed over.
    auto first = makeScene(0);
    auto wrapped = makeScene(256);
    MeshAsset triangle = makeQuadAsset(2, 2);
    triangle.shape = MeshShape::Triangle;
    auto a = first->spawnObject(triangle, makeSpriteMaterial("@embed/Shaders/Basic", false), {1, 1}, 0);
    auto b = wrapped->spawnObject(triangle, makeSpriteMaterial("@embed/Shaders/Basic", false), {2, 2}, 0);
    EXPECT_NE(a->getId(), b->getId());
    EXPECT_EQ(context->m_Meshes.size(), 2u);
    b->kill();
    EXPECT_TRUE(a->isAlive());
    EXPECT_NO_THROW(context->m_Meshes.getMesh(a->getId()));
    EXPECT_EQ(a->getPos().x, 1.0f);
    // A scene that goes takes its meshes with it.
    first.reset();
    EXPECT_EQ(context->m_Meshes.size(), 0u);
}

TEST(UIIds, ALayerStopsAtItsLastIdAndRemovesOnlyItsOwnTexts)
{
    UIManager layer(nullptr, 2);
    layer.setNextTextIndex(UIManager::kLastTextIndex);
    auto last = layer.addText(0, 0, "last", 10, ui::text::Anchor::TopLeft);
    EXPECT_EQ(last->id, (2 << 24) | 0xFFFFFF);
    EXPECT_EQ(errorOf([&] { layer.addText(0, 0, "x", 10, ui::text::Anchor::TopLeft); }),
              "[UIManager] Layer 2 has run out of text ids: it has added 16777216 texts; use a new layer.");

    // Layer 258 repeats layer 2's top byte: its text with the same id is
    // another text, and removing it here takes nothing.
    UIManager other(nullptr, 258);
    other.setNextTextIndex(UIManager::kLastTextIndex);
    auto twin = other.addText(0, 0, "twin", 10, ui::text::Anchor::TopLeft);
    ASSERT_EQ(twin->id, last->id);
    layer.removeText(*twin);
    EXPECT_EQ(layer.size(), 1u);
    layer.removeText(*last);
    EXPECT_EQ(layer.size(), 0u);

    // Nor does a text removed before a clear take the new text with its id.
    layer.clear();
    auto before = layer.addText(0, 0, "before", 10, ui::text::Anchor::TopLeft);
    layer.clear();
    auto after = layer.addText(0, 0, "after", 10, ui::text::Anchor::TopLeft);
    ASSERT_EQ(before->id, after->id);
    layer.removeText(*before);
    EXPECT_EQ(layer.size(), 1u);
}

TEST(ApplicationIds, SceneAndLayerCountersStopBeforeWrapping)
{
    int32_t next = std::numeric_limits<int32_t>::max() - 1;
    EXPECT_EQ(issueId(next, "scene"), std::numeric_limits<int32_t>::max() - 1);
    EXPECT_EQ(errorOf([&] { issueId(next, "scene"); }), "[Application] Out of scene ids.");
    EXPECT_EQ(next, std::numeric_limits<int32_t>::max());
}

} // namespace
} // namespace velmora
