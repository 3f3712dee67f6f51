// ---------------------------------------------------------------------------
// Velmora :: World :: Scene (implementation)
// ---------------------------------------------------------------------------
#include "Scene.h"

#include "World/Object.h"
#include "World/TextObject.h"
#include "World/WorldContext.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace velmora {

namespace {

// Both id counters end here once they have passed kLastIndex; kind goes into the message and tells
// which of the two ran out.
[[noreturn]] void throwOutOfIds(const char* kind, int32_t scene)
{
    throw std::runtime_error(std::string("[Scene] Scene ") + std::to_string(scene) + " has run out of " + kind
                             + " ids: it has spawned 16777215 of them; use a new scene.");
}

// For calls that need the object to exist. moveObject reports a missing one by its result instead,
// and the calls on many objects skip it or read a default.
[[noreturn]] void throwNoObject(uint32_t id)
{
    throw std::out_of_range("[Scene] Object " + std::to_string(id) + " does not exist (killed, or never spawned)");
}

} // namespace

Scene::Scene(std::shared_ptr<WorldContext> context, int32_t id) : m_Id(id), m_Context(std::move(context)) {}

Scene::~Scene()
{
    // The meshes of sprites that are not quads live in the shared manager.
    if (m_Context && m_Context->m_Meshes.size() > 0)
        m_Sprites.forEachInDrawOrder([&](const BatchKey&, const Sprite& sprite) {
            // Spawning a quad registers no mesh, so only the other shapes have an entry to give
            // back. An entry left behind would keep its id taken for a later scene with the same
            // top byte.
            if (sprite.shape != MeshShape::Quad)
                m_Context->m_Meshes.remove(sprite.id);
        });
}

// Scene 2 with index 5 gives 0x02000005, and so would scene 258, since the shift drops all but the
// low eight bits of the scene's id. The counter advances as the id is formed, so an id passed
// over, or one whose spawn fails later, is spent and not offered again.
uint32_t Scene::issueObjectId()
{
    // Ids are never reused within a scene (a dead handle must never come to
    // drive a newer object), so the counter stops at the last index. Scenes
    // from 256 on share the top byte with earlier ones: an id whose mesh
    // another scene keeps in the shared manager is passed over.
    const uint32_t top = static_cast<uint32_t>(m_Id) << 24;
    const MeshManager& meshes = m_Context->m_Meshes;
    while (m_NextObjectIndex <= kLastIndex) {
        const uint32_t id = top | static_cast<uint32_t>(m_NextObjectIndex++);
        if (meshes.size() == 0 || !meshes.contains(id))
            return id;
    }
    throwOutOfIds("object", m_Id);
}

// The refusal comes before the first write, so a rejected call leaves the counters as they were.
void Scene::setNextIndices(int32_t nextObjectIndex, int32_t nextTextObjectIndex)
{
    // Text records are found by their counter: it jumps only while there
    // are none.
    if (!m_TextRecords.empty() && nextTextObjectIndex != m_NextTextObjectIndex)
        throw std::logic_error("[Scene] The text-object counter can only be set while the scene has no texts.");
    m_NextObjectIndex = nextObjectIndex;
    m_NextTextObjectIndex = nextTextObjectIndex;
    m_FirstTextIndex = nextTextObjectIndex;
}

const Sprite& Scene::spriteOf(uint32_t id) const
{
    const Sprite* sprite = m_Sprites.find(id);
    if (!sprite)
        throwNoObject(id);
    return *sprite;
}

// The steps run from id to mesh to material to record, and the record is filed last. A throw on
// the way leaves no sprite behind and takes the mesh entry out again; only the id is used up.
std::shared_ptr<Object> Scene::spawnObject(const MeshAsset& asset, const MaterialDesc& desc, types::Vec2 pos,
                                           int32_t zIndex)
{
    const uint32_t id = issueObjectId();
    MeshManager& meshes = m_Context->m_Meshes;
    MaterialManager& materials = m_Context->m_Materials;

    // What can fail, first. A quad needs no mesh entry: its half extents
    // are all there is to it.
    const bool keepsMesh = asset.shape != MeshShape::Quad;
    if (keepsMesh) {
        try {
            meshes.registerAsset(asset, id);
            meshes.buildMesh(id);
        } catch (...) {
            // Registering and building are separate steps, so a failed build would otherwise leave
            // a registered mesh under an id that no sprite has.
            meshes.remove(id);
            throw;
        }
    }
    try {
        // An untextured object skips the check, because its slot is filed as 0 whatever the
        // description says.
        if (desc.hasTexture)
            materials.checkSlot(desc.slot);
        const Material material = materials.buildMaterial(desc);
        Sprite sprite;
        sprite.transform = Transform{pos, 0.0f, {1.0f, 1.0f}};
        sprite.size = asset.size;
        sprite.id = id;
        sprite.slot = static_cast<uint16_t>(desc.hasTexture ? desc.slot : 0);
        sprite.shape = asset.shape;
        return fileSprite(id, sprite, BatchKey{material.texture, material.shader, zIndex});
    } catch (...) {
        // The mesh was filed under this id above, and without a sprite neither removeObject nor
        // the destructor would find it to remove it.
        if (keepsMesh)
            meshes.remove(id);
        throw;
    }
}

// The sprite's shape stays at its default, Quad, and no mesh is registered. So a failed shader or
// texture load has nothing to undo here, and removeObject later leaves the mesh manager alone.
std::shared_ptr<Object> Scene::spawnQuad(types::Vec2 pos, types::Vec2 halfExtents, const std::string& shaderPath,
                                         bool hasTexture, int32_t zIndex)
{
    // As spawnObject with makeQuadAsset and makeSpriteMaterial, minus
    // building the two descriptions: this runs for every bullet.
    const uint32_t id = issueObjectId();
    MaterialManager& materials = m_Context->m_Materials;
    const ShaderHandle shader = materials.loadShader(shaderPath);
    const TextureHandle texture = hasTexture ? materials.loadTexture(kSpriteTexturePath) : MaterialManager::kNoTexture;
    Sprite sprite;
    sprite.transform = Transform{pos, 0.0f, {1.0f, 1.0f}};
    sprite.size = halfExtents;
    sprite.id = id;
    sprite.slot = hasTexture ? kSpriteTextureSlot : 0;
    return fileSprite(id, sprite, BatchKey{texture, shader, zIndex});
}

// The handle is made before the insert because its allocation may throw; the other way round, a
// sprite could be filed with no handle returned for it. The scene must already be owned by a
// shared_ptr, or weak_from_this gives the handle an empty reference.
std::shared_ptr<Object> Scene::fileSprite(uint32_t id, const Sprite& sprite, const BatchKey& key)
{
    auto handle = std::make_shared<Object>(weak_from_this(), id);
    // The commit: either the record is filed or nothing is.
    m_Sprites.insert(sprite, key);
    return handle;
}

void Scene::removeObject(uint32_t id)
{
    const Sprite* sprite = m_Sprites.find(id);
    if (!sprite)
        throw std::runtime_error("Trying to delete Object with invalid id: " + std::to_string(id));
    // Read now, because the erase below ends the record that sprite points to.
    const bool keepsMesh = sprite->shape != MeshShape::Quad;
    // The collision manager's part may need room in its lists, so it goes
    // first; what follows cannot fail.
    m_Collisions.remove(id);
    m_Sprites.erase(id);
    m_Regions.erase(id);
    if (m_Camera.isFollowing(id))
        m_Camera.stopFollowing();
    if (keepsMesh)
        m_Context->m_Meshes.remove(id);
}

// A missing object gives false rather than an exception, which lets moveObjectsTo pass over dead
// ids. With relative set, to is an offset; otherwise it is the target position.
bool Scene::moveObject(uint32_t id, types::Vec2 to, bool relative)
{
    Sprite* sprite = m_Sprites.findToMove(id);
    if (!sprite)
        return false;
    const types::Vec2 pos = sprite->transform.pos;
    // The collision manager is told the distance, so an absolute target is turned into one while
    // the old position is still there: from (3, 4) to (10, 4) is a delta of (7, 0).
    const types::Vec2 delta = relative ? to : types::Vec2{to.x - pos.x, to.y - pos.y};
    // Written before the collision manager is called, so that a read of this object's position
    // during that call already sees the move.
    if (!m_Inactive)
        sprite->transform.pos = relative ? types::Vec2{pos.x + to.x, pos.y + to.y} : to;
    // Push-out only writes positions (records stay where they are), and
    // leaves the mover's own alone: the correction is ours.
    const types::Vec2 correction = m_Collisions.moved(id, delta);
    if ((correction.x != 0.0f || correction.y != 0.0f) && !m_Inactive) {
        // The correction is added to the position just written: a move to x 10 with a correction
        // of -2 ends at 8.
        sprite->transform.pos.x += correction.x;
        sprite->transform.pos.y += correction.y;
    }
    return true;
}

void Scene::setTransform(uint32_t id, const Transform& transform)
{
    // This test comes before the lookup, so an id that does not exist throws only while the scene
    // is active.
    if (m_Inactive)
        return;
    Sprite* sprite = m_Sprites.findToMove(id);
    if (!sprite)
        throwNoObject(id);
    // Sine and cosine follow the rotation, and only when it really changed.
    if (std::memcmp(&sprite->transform.rot, &transform.rot, sizeof(float)) != 0)
        sprite->turn = Turn::of(transform.rot);
    sprite->transform = transform;
}

// Writes the position and nothing else. It does not report to the collision manager as moveObject
// does, so a write made through positionAccess does not set off another push-out.
void Scene::setPosition(uint32_t id, types::Vec2 pos)
{
    if (m_Inactive)
        return;
    Sprite* sprite = m_Sprites.findToMove(id);
    if (!sprite)
        throwNoObject(id);
    sprite->transform.pos = pos;
}

collision::PositionAccess Scene::positionAccess()
{
    collision::PositionAccess access;
    // The scene is handed over as a plain pointer that the two functions cast back. It keeps
    // nothing alive, so the access must not be used after the scene is gone. Writes go through
    // setPosition and are therefore ignored while the scene is inactive.
    access.owner = this;
    access.read = [](const void* owner, uint32_t id) { return static_cast<const Scene*>(owner)->getTransform(id).pos; };
    access.write = [](void* owner, uint32_t id, types::Vec2 pos) { static_cast<Scene*>(owner)->setPosition(id, pos); };
    return access;
}

void Scene::setObjectColor(uint32_t id, const Color& color)
{
    if (m_Inactive)
        return;
    Sprite* sprite = m_Sprites.find(id);
    if (!sprite)
        throwNoObject(id);
    sprite->color = color;
}

// The id, the slot and the context are checked before anything is loaded or changed.
void Scene::useTexture(uint32_t id, const std::string& texturePath, int32_t slot)
{
    if (!m_Sprites.contains(id))
        throwNoObject(id);
    MaterialManager& materials = m_Context->m_Materials;
    materials.checkSlot(slot);
    const BatchKey key = m_Sprites.keyOf(id);
    // An object spawned without a texture draws untextured whatever it is
    // given; nothing is loaded for it (but the call is checked like any).
    materials.requireLiveContext();
    if (key.texture != MaterialManager::kNoTexture) {
        // A load that throws does so before the key changes, so the object keeps its old texture,
        // slot and region.
        const TextureHandle texture = materials.loadTexture(texturePath);
        m_Sprites.changeKey(id, BatchKey{texture, key.shader, key.z_index});
    }
    // Looked up only now: sprites are kept in drawing order, so a new key can move the record, and
    // a pointer taken before changeKey could be stale.
    Sprite* sprite = m_Sprites.find(id);
    sprite->slot = static_cast<uint16_t>(slot);
    // A new texture is shown whole.
    sprite->uv = UvRect{};
    // The stored region counts pixels of the previous image. With it gone, getRegion answers with
    // the new texture's full size.
    m_Regions.erase(id);
}

void Scene::updateCamera(float viewWidth, float viewHeight, float dt)
{
    if (m_Inactive)
        return;
    // The projection is set ahead of the follow step, so it takes the new view size even in a call
    // that loses its target and returns early.
    m_Camera.setViewSize(viewWidth, viewHeight);
    if (m_Camera.following) {
        // An object of another scene is never found here, even where scenes
        // 256 apart share the ids' top byte.
        const Sprite* target = m_Camera.followsIn(*this) ? m_Sprites.find(m_Camera.followTarget) : nullptr;
        if (!target) {
            // The view keeps last frame's value for this one frame.
            m_Camera.stopFollowing();
            return;
        }
        const types::Vec2 pos = target->transform.pos;
        m_Camera.approach({pos.x + m_Camera.followOffset.x, pos.y + m_Camera.followOffset.y}, dt);
    }
    // Comes after the glide, so that the matrix holds the position reached in this call.
    m_Camera.updateView();
}

void Scene::draw()
{
    m_Context->m_Renderer.drawScene(m_Sprites.batches(), viewProjection(), m_Camera.viewBox());
}

std::shared_ptr<TextObject> Scene::spawnTextObject(float posX, float posY, const std::string& text, float scale)
{
    if (m_NextTextObjectIndex > kLastIndex)
        throwOutOfIds("text object", m_Id);
    const uint32_t id = (static_cast<uint32_t>(m_Id) << 24) | static_cast<uint32_t>(m_NextTextObjectIndex);
    auto handle = std::make_shared<TextObject>(weak_from_this(), id);
    m_TextRecords.push_back(TextRecord{text, posX, posY, scale, Color{0.0f, 0.0f, 0.0f, 1.0f}});
    // Advanced only once the record is in. If push_back throws, the number is still free, and
    // counter and records stay in step, which getTextRecord needs when it turns an id into a
    // position in the list.
    ++m_NextTextObjectIndex;
    return handle;
}

TextRecord& Scene::getTextRecord(uint32_t id)
{
    const uint32_t counter = id & 0xFFFFFFu;
    // Only the low eight bits of the scene's id fit into a text id, so both sides are compared as
    // one byte.
    const bool ours = (id >> 24) == (static_cast<uint32_t>(m_Id) & 0xFFu);
    // With a first index of 4 and three records, counters 4 to 6 are found at positions 0 to 2,
    // while 3 and 7 throw. The lower bound is tested first because the unsigned subtraction would
    // wrap round below it.
    if (!ours || counter < static_cast<uint32_t>(m_FirstTextIndex)
        || counter - static_cast<uint32_t>(m_FirstTextIndex) >= m_TextRecords.size())
        throw std::out_of_range("[Scene] Text object " + std::to_string(id)
                                + " has no text record (its scene was cleared)");
    return m_TextRecords[counter - static_cast<uint32_t>(m_FirstTextIndex)];
}

void Scene::clear()
{
    m_Sprites.clear();
    m_Regions.clear();
    m_Shapes.clear();
    m_Collisions.clear();
    m_Camera.stopFollowing();
    // The text-object counter goes on: ids are never issued twice.
    std::vector<TextRecord>().swap(m_TextRecords);
    // Handles from before the clear now lie below the first index and throw in getTextRecord
    // instead of reaching a newer text. With the counter at 7, the next text is number 7 at
    // position 0.
    m_FirstTextIndex = m_NextTextObjectIndex;
}

// --- Additions: window coordinates --------------------------------------------

namespace {

void requireFinite(const char* operation, const char* what, float value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument(std::string("[Scene] ") + operation + "(): " + what + " is "
                                    + std::to_string(value) + ", not a finite number.");
}

// A NaN or infinite camera value would spread into the computed coordinates. A zoom of 0 passes,
// because only screenToWorld divides by it, and that has its own test.
void requireFiniteCamera(const char* operation, const Camera& camera)
{
    requireFinite(operation, "the camera's x position", camera.pos.x);
    requireFinite(operation, "the camera's y position", camera.pos.y);
    requireFinite(operation, "the camera's zoom", camera.zoomFactor);
}

} // namespace

types::Vec2 Scene::screenToWorld(types::Vec2 screen) const
{
    requireFinite("screen_to_world", "x", screen.x);
    requireFinite("screen_to_world", "y", screen.y);
    requireFiniteCamera("screen_to_world", m_Camera);
    if (m_Camera.zoomFactor == 0.0f)
        throw std::invalid_argument("[Scene] screen_to_world(): the camera's zoom is 0, so the whole world is drawn "
                                    "at the centre and no world point lies under any other point.");
    // windowToWorld leaves its output alone when the window has no area, so the camera's position
    // is the answer then.
    types::Vec2 world = m_Camera.pos;
    m_Camera.windowToWorld(screen, m_Context->m_WindowSizes, world);
    return world;
}

types::Vec2 Scene::worldToScreen(types::Vec2 world) const
{
    requireFinite("world_to_screen", "x", world.x);
    requireFinite("world_to_screen", "y", world.y);
    requireFiniteCamera("world_to_screen", m_Camera);
    // Also the answer while the window has no area, since worldToWindow then writes nothing.
    types::Vec2 screen{0.0f, 0.0f};
    m_Camera.worldToWindow(world, m_Context->m_WindowSizes, screen);
    return screen;
}

// --- Many objects in one call -----------------------------------------------

template <typename Value>
void Scene::moveObjectsTo(const uint32_t* ids, std::size_t count, const Value* positions)
{
    // One move after the other, as many move_to calls would make them: a
    // push-out may shove an object that comes later in the list.
    for (std::size_t i = 0; i < count; ++i) {
        // Positions lie as x, y pairs: object i reads elements 2i and 2i + 1, so the array must
        // hold twice count values.
        const types::Vec2 to{static_cast<float>(positions[2 * i]), static_cast<float>(positions[2 * i + 1])};
        // The result is dropped on purpose of the list: an id without an object moves nothing and
        // the loop goes on.
        moveObject(ids[i], to, false);
    }
}

template <typename Value>
void Scene::setRotations(const uint32_t* ids, std::size_t count, const Value* angles)
{
    if (m_Inactive)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        Sprite* sprite = m_Sprites.findToMove(ids[i]);
        if (!sprite)
            continue;
        // As setTransform: sine and cosine only when the rotation changed.
        const float angle = static_cast<float>(angles[i]);
        // The bytes are compared, not the values: a NaN equals itself this way and is not worked
        // out again on each call, while 0.0 and -0.0 count as different.
        if (std::memcmp(&sprite->transform.rot, &angle, sizeof(float)) != 0)
            sprite->turn = Turn::of(angle);
        sprite->transform.rot = angle;
    }
}

template <typename Value>
void Scene::setObjectColors(const uint32_t* ids, std::size_t count, const Value* colors)
{
    if (m_Inactive)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        if (Sprite* sprite = m_Sprites.find(ids[i])) {
            // Four values per object in the order r, g, b, a, so object 2 starts at element 8.
            const Value* c = colors + 4 * i;
            sprite->color = Color{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                                  static_cast<float>(c[3])};
        }
    }
}

template <typename Value>
void Scene::getPositions(const uint32_t* ids, std::size_t count, Value* positions) const
{
    for (std::size_t i = 0; i < count; ++i) {
        const Sprite* sprite = m_Sprites.find(ids[i]);
        // A missing object still fills its pair, with (0, 0), so the output stays in step with
        // ids.
        const types::Vec2 pos = sprite ? sprite->transform.pos : types::Vec2{};
        positions[2 * i] = static_cast<Value>(pos.x);
        positions[2 * i + 1] = static_cast<Value>(pos.y);
    }
}

// The template bodies are in this source file, so other translation units can link only the value
// types instantiated here. Another type needs its own four lines.
template void Scene::moveObjectsTo<float>(const uint32_t*, std::size_t, const float*);
template void Scene::moveObjectsTo<double>(const uint32_t*, std::size_t, const double*);
template void Scene::setRotations<float>(const uint32_t*, std::size_t, const float*);
template void Scene::setRotations<double>(const uint32_t*, std::size_t, const double*);
template void Scene::setObjectColors<float>(const uint32_t*, std::size_t, const float*);
template void Scene::setObjectColors<double>(const uint32_t*, std::size_t, const double*);
template void Scene::getPositions<float>(const uint32_t*, std::size_t, float*) const;
template void Scene::getPositions<double>(const uint32_t*, std::size_t, double*) const;

} // namespace velmora

// --- Additions: texture regions ----------------------------------------------

namespace velmora {

namespace {

[[noreturn]] void throwBadRegion(const std::string& what)
{
    throw std::invalid_argument("[Object] set_region(): " + what);
}

std::string number(float value)
{
    std::string text = std::to_string(value);
    // 16.000000 reads better as 16.
    if (text.find('.') != std::string::npos) {
        // 0.500000 becomes 0.5, while 16.000000 is first cut to "16." and then loses the point.
        // Text without a point, such as inf or nan, is returned as it is.
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

} // namespace

// The tests all run before the first write, so a refused region leaves the previous one in place
// and on screen. A negative width or height is accepted and mirrors the image along that axis.
void Scene::setRegion(uint32_t id, const Region& region)
{
    const auto [sprite, key] = m_Sprites.findWithKey(id);
    if (!sprite)
        throwNoObject(id);
    const char* const names[4] = {"x", "y", "width", "height"};
    const float values[4] = {region.x, region.y, region.width, region.height};
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(values[i]))
            throwBadRegion(std::string(names[i]) + " is " + number(values[i]) + ", not a finite number");
    if (region.width == 0.0f)
        throwBadRegion("width is 0: a region shows at least part of a pixel");
    if (region.height == 0.0f)
        throwBadRegion("height is 0: a region shows at least part of a pixel");

    // The sign plays no part in where the region lies: x 16 with width -16 covers pixels 16 to 32,
    // just as width 16 does.
    const float left = region.x, right = region.x + std::fabs(region.width);
    const float top = region.y, bottom = region.y + std::fabs(region.height);
    // Keeps its default when the object has no texture or the texture has no image. There are no
    // pixel bounds to test against then, but the region is stored all the same.
    UvRect uv;
    if (key->texture != MaterialManager::kNoTexture) {
        const Texture& texture = m_Context->m_Materials.getTexture(key->texture);
        if (texture.hasImage()) {
            const float w = static_cast<float>(texture.getWidth()), h = static_cast<float>(texture.getHeight());
            if (left < 0.0f || right > w)
                throwBadRegion("x " + number(region.x) + " and width " + number(region.width)
                               + " reach outside the image's " + number(w) + " pixels of width");
            if (top < 0.0f || bottom > h)
                throwBadRegion("y " + number(region.y) + " and height " + number(region.height)
                               + " reach outside the image's " + number(h) + " pixels of height");
            // Rows count down from the image's top; v counts up from its bottom.
            const float inLeft = (left + kRegionInset) / w, inRight = (right - kRegionInset) / w;
            // In a 64 by 32 image, x 16, y 0, width 16 and height 16 give u from 0.25 to 0.5 and v
            // from 0.5 at the bottom to 1 at the top, before the inset draws each edge inwards.
            const float inTop = 1.0f - (top + kRegionInset) / h, inBottom = 1.0f - (bottom - kRegionInset) / h;
            const bool mirrorX = region.width < 0.0f, mirrorY = region.height < 0.0f;
            // Mirroring swaps the two ends: with width -16 in that example, u runs from 0.5 to
            // 0.25.
            uv.u0 = mirrorX ? inRight : inLeft;
            uv.u1 = mirrorX ? inLeft : inRight;
            uv.v0 = mirrorY ? inTop : inBottom;
            uv.v1 = mirrorY ? inBottom : inTop;
        }
    }
    // The commit: the map's room first (it may throw), then the record.
    m_Regions[id] = region;
    sprite->uv = uv;
}

// A region that was set comes back as given, negative sizes included. Otherwise a textured object
// reports its whole image and an untextured one a default Region.
Scene::Region Scene::getRegion(uint32_t id) const
{
    const auto found = m_Regions.find(id);
    if (found != m_Regions.end())
        return found->second;
    const BatchKey& key = m_Sprites.keyOf(id);
    if (key.texture == MaterialManager::kNoTexture)
        return Region{};
    const Texture& texture = m_Context->m_Materials.getTexture(key.texture);
    return Region{0.0f, 0.0f, static_cast<float>(texture.getWidth()), static_cast<float>(texture.getHeight())};
}

// --- Additions: shapes ----------------------------------------------------------

float Scene::pixelsPerUnit() const
{
    // The world is 200 units tall at zoom 1.
    const float height = static_cast<float>(m_Context->m_WindowSizes.framebufferHeight);
    // A framebuffer 1000 pixels high at zoom 2 gives 1000 / 200 * 2 = 10 pixels per unit. The sign
    // of the zoom is dropped because it does not change the size.
    const float pixels = height / 200.0f * std::fabs(m_Camera.zoomFactor);
    // Without a window, at zoom 0 or with a zoom that is not finite, 1 stands in, so the result is
    // a positive finite number that can be divided by.
    return std::isfinite(pixels) && pixels > 0.0f ? pixels : 1.0f;
}

} // namespace velmora
