// ---------------------------------------------------------------------------
// Velmora :: World :: Scene (implementation)
// ---------------------------------------------------------------------------
#include "Scene.h"

#include "World/Object.h"
#include "World/WorldContext.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace velmora {

namespace {

// Drawing order: by batch key, and within a key by id (spawn order).
bool drawsBefore(const Sprite& a, const Sprite& b)
{
    if (a.key != b.key)
        return a.key < b.key;
    return a.id < b.id;
}

// Tombstones get dropped once they outnumber the live records (and are more
// than a handful), so a scene that is never drawn cannot pile them up.
constexpr std::size_t kCompactAbove = 1024;

} // namespace

Scene::Scene(std::shared_ptr<WorldContext> context, int32_t id) : m_Id(id), m_Context(std::move(context)) {}

Scene::~Scene() = default;

namespace {

[[noreturn]] void throwOutOfIds(const char* kind, int32_t scene)
{
    throw std::runtime_error(std::string("[Scene] Scene ") + std::to_string(scene) + " has run out of " + kind
                             + " ids: it has spawned 16777215 of them; use a new scene.");
}

} // namespace

uint32_t Scene::issueObjectId()
{
    // Ids are never reused within a scene (a dead handle must never come to
    // drive a newer object), so the counter stops at the last index. Scenes
    // from 256 on share the top byte with earlier ones: an id that a live
    // object of another scene holds in the shared managers is passed over.
    const uint32_t top = static_cast<uint32_t>(m_Id) << 24;
    while (m_NextObjectIndex <= kLastIndex) {
        const uint32_t id = top | static_cast<uint32_t>(m_NextObjectIndex++);
        if (!m_Context->m_Meshes.contains(id) && !m_Context->m_Materials.contains(id))
            return id;
    }
    throwOutOfIds("object", m_Id);
}

void Scene::setNextIndices(int32_t nextObjectIndex, int32_t nextTextObjectIndex)
{
    m_NextObjectIndex = nextObjectIndex;
    m_NextTextObjectIndex = nextTextObjectIndex;
}

std::shared_ptr<Object> Scene::spawnObject(const MeshAsset& asset, const MaterialDesc& desc, types::Vec2 pos,
                                           int32_t zIndex)
{
    const uint32_t id = issueObjectId();
    MeshManager& meshes = m_Context->m_Meshes;
    MaterialManager& materials = m_Context->m_Materials;
    meshes.registerAsset(asset, id);
    materials.registerDesc(desc, id);
    try {
        meshes.buildMesh(id);
        materials.buildMaterial(id);
    } catch (...) {
        // Nothing will ever refer to these: keep no garbage behind.
        releaseObjectResources(id);
        throw;
    }
    const Material& material = materials.getMaterial(id);

    uint32_t slot;
    if (!m_FreeSlots.empty()) {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_Slots.size());
        m_Slots.emplace_back();
    }

    Sprite sprite;
    sprite.transform = Transform{pos, 0.0f, {1.0f, 1.0f}};
    sprite.size = asset.size;
    sprite.key = BatchKey{material.texture, material.shader, zIndex};
    sprite.id = id;
    sprite.slot = slot;
    sprite.shape = asset.shape;
    m_Slots[slot].index = static_cast<uint32_t>(m_Sprites.size());
    m_Sprites.push_back(sprite);

    auto handle = std::make_shared<Object>(shared_from_this(), id);
    m_Slots[slot].handle = handle;
    m_SlotById[id] = slot;
    m_RenderListDirty = true;
    return handle;
}

void Scene::releaseObjectResources(uint32_t id)
{
    m_Context->m_Meshes.remove(id);
    m_Context->m_Materials.remove(id);
}

void Scene::removeObject(uint32_t id)
{
    const auto found = m_SlotById.find(id);
    if (found == m_SlotById.end())
        throw std::runtime_error("Trying to delete Object with invalid id: " + std::to_string(id));
    const uint32_t slot = found->second;
    m_SlotById.erase(found);
    m_Sprites[m_Slots[slot].index].alive = false;
    ++m_DeadCount;
    // May destroy the handle when Python holds none; nothing below uses it.
    m_Slots[slot].handle.reset();
    m_FreeSlots.push_back(slot);

    if (m_Camera.followTarget == static_cast<int32_t>(id))
        m_Camera.followTarget = -1;
    releaseObjectResources(id);
    m_Collisions.remove(id);
    m_RenderListDirty = true;
    if (m_DeadCount > kCompactAbove && m_DeadCount * 2 > m_Sprites.size()) {
        squeezeTombstones();
        rebuildBatches();
    }
}

void Scene::setTransform(uint32_t id, const Transform& transform)
{
    if (m_Inactive)
        return;
    Sprite& sprite = spriteOf(id);
    // Sine and cosine follow the rotation, and only when it really changed.
    if (std::memcmp(&sprite.transform.rot, &transform.rot, sizeof(float)) != 0)
        sprite.turn = Turn::of(transform.rot);
    sprite.transform = transform;
}

void Scene::setPosition(uint32_t id, types::Vec2 pos)
{
    if (m_Inactive)
        return;
    spriteOf(id).transform.pos = pos;
}

collision::PositionAccess Scene::positionAccess()
{
    collision::PositionAccess access;
    access.owner = this;
    access.read = [](const void* owner, uint32_t id) { return static_cast<const Scene*>(owner)->getTransform(id).pos; };
    access.write = [](void* owner, uint32_t id, types::Vec2 pos) { static_cast<Scene*>(owner)->setPosition(id, pos); };
    return access;
}

void Scene::setObjectColor(uint32_t id, const Color& color)
{
    if (m_Inactive)
        return;
    spriteOf(id).color = color;
}

void Scene::refreshMaterial(uint32_t id)
{
    Sprite& sprite = spriteOf(id);
    const Material& material = m_Context->m_Materials.getMaterial(id);
    const BatchKey key{material.texture, material.shader, sprite.key.z_index};
    if (key != sprite.key) {
        sprite.key = key;
        m_OrderBroken = true;
        m_RenderListDirty = true;
    }
}

void Scene::squeezeTombstones()
{
    std::size_t write = 0;
    std::size_t sortedLive = 0;
    for (std::size_t read = 0; read < m_Sprites.size(); ++read) {
        if (!m_Sprites[read].alive)
            continue;
        if (read < m_SortedCount)
            ++sortedLive;
        if (write != read)
            m_Sprites[write] = m_Sprites[read];
        m_Slots[m_Sprites[write].slot].index = static_cast<uint32_t>(write);
        ++write;
    }
    m_Sprites.resize(write);
    m_SortedCount = sortedLive;
    m_DeadCount = 0;
}

void Scene::refresh()
{
    if (!m_RenderListDirty || m_Inactive)
        return;
    if (m_DeadCount > 0)
        squeezeTombstones();
    const auto sortedEnd = m_Sprites.begin() + static_cast<std::ptrdiff_t>(m_SortedCount);
    if (m_OrderBroken) {
        std::sort(m_Sprites.begin(), m_Sprites.end(), drawsBefore);
        m_OrderBroken = false;
    } else if (sortedEnd != m_Sprites.end()) {
        // Only the newly spawned tail needs sorting; merging it in is linear.
        std::sort(sortedEnd, m_Sprites.end(), drawsBefore);
        std::inplace_merge(m_Sprites.begin(), sortedEnd, m_Sprites.end(), drawsBefore);
    }
    m_SortedCount = m_Sprites.size();
    for (std::size_t i = 0; i < m_Sprites.size(); ++i)
        m_Slots[m_Sprites[i].slot].index = static_cast<uint32_t>(i);
    rebuildBatches();
    m_RenderListDirty = false;
}

void Scene::rebuildBatches()
{
    // Batches cover the sorted part only; a spawned tail joins at refresh.
    m_Batches.clear();
    for (std::size_t i = 0; i < m_SortedCount; ++i) {
        const BatchKey& key = m_Sprites[i].key;
        if (m_Batches.empty() || m_Batches.back().key != key)
            m_Batches.push_back(RenderBatch{key, static_cast<uint32_t>(i), 0, true});
        ++m_Batches.back().count;
        m_Batches.back().quadsOnly &= m_Sprites[i].shape == MeshShape::Quad;
    }
}

BatchList Scene::buildBatches()
{
    refresh();
    return BatchList{m_Batches.data(), m_Batches.size()};
}

void Scene::updateCamera(float viewWidth, float viewHeight, float dt)
{
    if (m_Inactive)
        return;
    m_Camera.setViewSize(viewWidth, viewHeight);
    if (m_Camera.followTarget != -1) {
        const uint32_t target = static_cast<uint32_t>(m_Camera.followTarget);
        if (!hasObject(target)) {
            // The view keeps last frame's value for this one frame.
            m_Camera.followTarget = -1;
            return;
        }
        const types::Vec2 pos = getTransform(target).pos;
        m_Camera.approach({pos.x + m_Camera.followOffset.x, pos.y + m_Camera.followOffset.y}, dt);
    }
    m_Camera.updateView();
}

std::shared_ptr<TextObject> Scene::spawnTextObject(float posX, float posY, const std::string& text, float scale)
{
    if (m_NextTextObjectIndex > kLastIndex)
        throwOutOfIds("text object", m_Id);
    const uint32_t id = (static_cast<uint32_t>(m_Id) << 24) | static_cast<uint32_t>(m_NextTextObjectIndex++);
    m_TextRecords[id] = TextRecord{text, posX, posY, scale, Color{0.0f, 0.0f, 0.0f, 1.0f}};
    return m_TextObjects[id] = std::make_shared<TextObject>(shared_from_this(), id);
}

std::vector<TextRecord> Scene::collectTexts() const
{
    std::vector<TextRecord> texts;
    texts.reserve(m_TextRecords.size());
    for (const auto& [id, record] : m_TextRecords)
        texts.push_back(record);
    return texts;
}

void Scene::clear()
{
    // Swapped with empties so a scene kept by a script after shutdown holds
    // no memory.
    std::vector<Sprite>().swap(m_Sprites);
    std::vector<Slot>().swap(m_Slots);
    std::vector<uint32_t>().swap(m_FreeSlots);
    std::unordered_map<uint32_t, uint32_t>().swap(m_SlotById);
    std::vector<RenderBatch>().swap(m_Batches);
    m_SortedCount = 0;
    m_DeadCount = 0;
    m_OrderBroken = false;
    m_Collisions.clear();
    m_RenderListDirty = false;
    m_Camera.followTarget = -1;
    // The text-object counter goes on: ids are never issued twice.
    m_TextObjects.clear();
    m_TextRecords.clear();
}

} // namespace velmora
