// Spawning, killing and changing textures either complete or leave no
// trace, whichever allocation fails: the test makes the k-th allocation
// after a point throw std::bad_alloc, for k = 0, 1, 2, ... until the call
// gets through, and checks after each failure that the scene is exactly as
// it was.
#include "WorldFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

// -1: allocations succeed; n >= 0: n more succeed, then one throws.
std::atomic<long> g_AllocationsBeforeFailure{-1};

} // namespace

namespace {

void* allocate(std::size_t size)
{
    long left = g_AllocationsBeforeFailure.load();
    while (left >= 0) {
        if (g_AllocationsBeforeFailure.compare_exchange_weak(left, left - 1)) {
            if (left == 0)
                throw std::bad_alloc();
            break;
        }
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

} // namespace

// Every plain form is replaced, so that whatever allocates with one frees
// with its partner (the sanitizers check that pairing).
void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace velmora {
namespace {

// Everything observable of a scene, as text: objects in drawing order with
// their keys and data, collision answers between those that have boxes
// (`collide`), the camera and the managers.
std::string describe(Scene& scene, const std::vector<std::shared_ptr<Object>>& objects, WorldContext& context,
                     bool collide)
{
    std::ostringstream out;
    scene.getSprites().forEachInDrawOrder([&](const BatchKey& key, const Sprite& sprite) {
        out << sprite.id << " z" << key.z_index << " s" << key.shader << " t" << key.texture << " @"
            << sprite.transform.pos.x << "," << sprite.transform.pos.y << " slot" << sprite.slot << "\n";
    });
    for (const auto& object : objects) {
        out << object->getId() << (object->isAlive() ? " alive" : " dead");
        for (const auto& other : objects)
            if (collide && object->isAlive() && other->isAlive() && other != object)
                out << " " << object->collidesWith(*other);
        out << "\n";
    }
    out << "objects " << scene.getObjectCount() << " batches " << scene.getSprites().batchCount() << " meshes "
        << context.m_Meshes.size() << " following " << scene.m_Camera.following;
    return out.str();
}

class ExceptionSafetyTest : public testing::WorldTest {
protected:
    // Runs `call` with the k-th allocation failing, for k from 0 until it
    // succeeds; after each failure the scene must read as before.
    template <typename Call>
    int failEachAllocationOf(Scene& scene, const std::vector<std::shared_ptr<Object>>& objects, bool collide,
                             Call&& call)
    {
        for (int k = 0; k < 1000; ++k) {
            const std::string before = describe(scene, objects, *context, collide);
            bool failed = false;
            g_AllocationsBeforeFailure = k;
            try {
                call();
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            g_AllocationsBeforeFailure = -1;
            if (!failed)
                return k;
            EXPECT_EQ(describe(scene, objects, *context, collide), before) << "allocation " << k << " failed";
        }
        ADD_FAILURE() << "the call never got through";
        return -1;
    }
};

TEST_F(ExceptionSafetyTest, ASpawnCompletesOrLeavesNoTrace)
{
    auto scene = makeScene(0);
    std::vector<std::shared_ptr<Object>> objects;
    // Enough for a second chunk, and the shaders loaded, so that a spawn
    // reaches every step.
    for (int i = 0; i < 300; ++i)
        objects.push_back(spawn(*scene, static_cast<float>(i), 0, i % 2, i % 3 == 0));
    MeshAsset triangle = makeQuadAsset(2, 2);
    triangle.shape = MeshShape::Triangle;

    struct Case {
        const char* what;
        std::function<std::shared_ptr<Object>()> spawn;
    };
    const std::vector<Case> cases = {
        {"a quad into a batch", [&] { return spawn(*scene, 1, 1, 0, false); }},
        {"a quad into a new batch", [&] { return spawn(*scene, 1, 1, 42, true); }},
        {"a triangle", [&] {
             return scene->spawnObject(triangle, makeSpriteMaterial("@embed/Shaders/Basic", false), {2, 2}, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Object> spawned;
        const int allocations = failEachAllocationOf(*scene, objects, false, [&] { spawned = c.spawn(); });
        EXPECT_GT(allocations, 0);
        ASSERT_TRUE(spawned && spawned->isAlive());
        objects.push_back(spawned);
    }
}

TEST_F(ExceptionSafetyTest, AKillCompletesOrLeavesNoTrace)
{
    auto scene = makeScene(0);
    std::vector<std::shared_ptr<Object>> objects;
    for (int i = 0; i < 6; ++i) {
        objects.push_back(spawn(*scene, static_cast<float>(i) * 5, 0, 0, false, 4, 4));
        objects.back()->addCollisionBox(0, 0, 4, 4);
        if (i % 2 == 0)
            objects.back()->enableAutoCollides(i);
    }
    scene->m_Camera.follow(*objects[2]);
    scene->m_Collisions.beginFrame();
    // A push-out, so that the overlaps are being kept count of.
    objects[4]->move(0.5f, 0.0f);
    objects[5]->move(-0.5f, 0.0f);
    for (const std::size_t victim : {std::size_t{2}, std::size_t{3}, std::size_t{0}}) {
        SCOPED_TRACE(victim);
        failEachAllocationOf(*scene, objects, true, [&] { objects[victim]->kill(); });
        EXPECT_FALSE(objects[victim]->isAlive());
    }
    EXPECT_FALSE(scene->m_Camera.following);
}

TEST_F(ExceptionSafetyTest, ATextureChangeCompletesOrLeavesNoTrace)
{
    auto scene = makeScene(0);
    std::vector<std::shared_ptr<Object>> objects;
    for (int i = 0; i < 300; ++i)
        objects.push_back(spawn(*scene, static_cast<float>(i), 0, 0, true));
    // Into a batch of its own, then back into the middle of the full one.
    for (const char* path : {"@embed/Textures/No", "@embed/Textures/Default"}) {
        SCOPED_TRACE(path);
        failEachAllocationOf(*scene, objects, false, [&] { objects[100]->useTexture(path, 2); });
    }
    EXPECT_EQ(scene->getSprites().find(objects[100]->getId())->slot, 2);
    EXPECT_EQ(scene->getSprites().batchCount(), 1u);
}

} // namespace
} // namespace velmora
