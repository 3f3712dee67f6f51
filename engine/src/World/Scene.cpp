// ---------------------------------------------------------------------------
// Velmora :: World :: Scene (implementation)
// ---------------------------------------------------------------------------
#include "Scene.h"

#include "World/Object.h"
#include "World/WorldContext.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velmora {

Scene::Scene(std::shared_ptr<WorldContext> context, int32_t id) : m_Id(id), m_Context(std::move(context)) {}

uint32_t Scene::issueObjectId()
{
    const uint32_t low = static_cast<uint32_t>(m_NextObjectIndex++) & 0xFFFFFFu;
    return (static_cast<uint32_t>(m_Id) << 24) | low;
}

std::shared_ptr<Object> Scene::spawnObject(const MeshAsset& asset, const MaterialDesc& desc, types::Vec2 pos,
                                           int32_t zIndex)
{
    const uint32_t id = issueObjectId();
    const MeshHandle mesh = m_Context->m_Meshes.registerAsset(asset, id);
    const MaterialHandle material = m_Context->m_Materials.registerDesc(desc, id);
    m_Context->m_Meshes.buildMesh(mesh);
    m_Context->m_Materials.buildMaterial(material);

    m_Renderables[id] = Renderable{mesh, material, zIndex};
    auto& handle = m_Objects[id] = std::make_shared<Object>(shared_from_this(), id);
    m_Transforms[id] = Transform{pos, 0.0f, {1.0f, 1.0f}};
    m_Colors[id] = Color{};
    m_RenderListDirty = true;
    return handle;
}

void Scene::removeObject(uint32_t id)
{
    if (!hasObject(id))
        throw std::runtime_error("Trying to delete Object with invalid id: " + std::to_string(id));
    m_Renderables.erase(id);
    m_Transforms.erase(id);
    m_Colors.erase(id);
    m_Objects.erase(id);
    if (m_Camera.followTarget == static_cast<int32_t>(id))
        m_Camera.followTarget = -1;
    m_Collisions.remove(id);
    m_RenderListDirty = true;
}

void Scene::setTransform(uint32_t id, const Transform& transform)
{
    if (m_Inactive)
        return;
    m_Transforms.at(id) = transform;
}

void Scene::setObjectColor(uint32_t id, const Color& color)
{
    if (m_Inactive)
        return;
    m_Colors.at(id) = color;
}

const std::vector<RenderItem>& Scene::getRenderList()
{
    if (m_RenderListDirty && !m_Inactive) {
        m_RenderList.clear();
        m_RenderList.reserve(m_Renderables.size());
        for (const auto& [id, renderable] : m_Renderables)
            m_RenderList.push_back(RenderItem{id, renderable.mesh, renderable.material, renderable.z_index});
        // Equal z_index values may come out in any order; spawn order (by id)
        // walks the registries' nodes in the order they were allocated, which
        // keeps the per-frame lookups cache friendly.
        std::sort(m_RenderList.begin(), m_RenderList.end(), [](const RenderItem& a, const RenderItem& b) {
            return a.z_index != b.z_index ? a.z_index < b.z_index : a.id < b.id;
        });
        m_RenderListDirty = false;
    }
    return m_RenderList;
}

BatchList Scene::buildBatches()
{
    const std::vector<RenderItem>& list = getRenderList();
    const MaterialManager& materials = m_Context->m_Materials;
    const auto byKey = [](const RenderBatch& a, const RenderBatch& b) { return a.key < b.key; };

    // The render list is sorted by z_index, so each z_index is one run of
    // items; within a run the few (shader, texture) batches are found by a
    // short scan and sorted when the run ends. Batch storage is reused, so a
    // steady scene allocates nothing here.
    m_BatchCount = 0;
    std::size_t runStart = 0;
    std::size_t current = 0;
    for (const RenderItem& item : list) {
        const Material& material = materials.getMaterial(item.material);
        const BatchKey key{material.texture, material.shader, item.z_index};
        if (m_BatchCount > 0 && m_Batches[current].key == key) {
            m_Batches[current].items.push_back(item);
            continue;
        }
        if (m_BatchCount > runStart && m_Batches[runStart].key.z_index != key.z_index) {
            std::sort(m_Batches.begin() + runStart, m_Batches.begin() + m_BatchCount, byKey);
            runStart = m_BatchCount;
        }
        current = runStart;
        while (current < m_BatchCount && !(m_Batches[current].key == key))
            ++current;
        if (current == m_BatchCount) {
            if (m_Batches.size() == m_BatchCount)
                m_Batches.emplace_back();
            m_Batches[current].key = key;
            m_Batches[current].items.clear();
            ++m_BatchCount;
        }
        m_Batches[current].items.push_back(item);
    }
    std::sort(m_Batches.begin() + runStart, m_Batches.begin() + m_BatchCount, byKey);
    return BatchList{m_Batches.data(), m_BatchCount};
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

void Scene::clear()
{
    m_Renderables.clear();
    m_Transforms.clear();
    m_Objects.clear();
    m_Colors.clear();
    m_RenderList.clear();
    m_Batches.clear();
    m_BatchCount = 0;
    m_Collisions.clear();
    m_RenderListDirty = false;
    m_Camera.followTarget = -1;
}

} // namespace velmora
