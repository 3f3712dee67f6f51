// ---------------------------------------------------------------------------
// Velmora :: World :: Scene
//
// One world: sprite objects, one camera. The scene keeps one registry per
// component keyed by object id; the Object handed to Python is just (weak
// scene, id). Once per frame the active scene updates its camera and hands
// the renderer its draw batches.
// ---------------------------------------------------------------------------
#pragma once

#include "Collision/CollisionManager.h"
#include "World/Camera.h"
#include "World/Records.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace velmora {

class Object;
struct WorldContext;

class Scene : public std::enable_shared_from_this<Scene> {
public:
    Scene(std::shared_ptr<WorldContext> context, int32_t id);

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Registers the descriptions under a new id, builds mesh and material and
    // returns the object's handle. Errors of the build propagate; the id is
    // used up either way.
    std::shared_ptr<Object> spawnObject(const MeshAsset& asset, const MaterialDesc& desc, types::Vec2 pos,
                                        int32_t zIndex);

    bool hasObject(uint32_t id) const { return m_Objects.count(id) != 0; }
    void removeObject(uint32_t id);

    const Transform& getTransform(uint32_t id) const { return m_Transforms.at(id); }
    // Both ignored while the scene is inactive.
    void setTransform(uint32_t id, const Transform& transform);
    void setObjectColor(uint32_t id, const Color& color);
    const Color& getObjectColor(uint32_t id) const { return m_Colors.at(id); }
    const Renderable& getRenderable(uint32_t id) const { return m_Renderables.at(id); }

    const std::vector<RenderItem>& getRenderList();
    // Groups the render list by (z_index, shader, texture), in that order.
    BatchList buildBatches();
    void updateCamera(float viewWidth, float viewHeight, float dt);
    void clear();

    Camera& getCamera() { return m_Camera; }
    WorldContext& getContext() { return *m_Context; }

    int32_t m_Id;
    bool m_Inactive = false;

    std::unordered_map<uint32_t, Transform> m_Transforms;
    std::unordered_map<uint32_t, Color> m_Colors;
    collision::CollisionManager m_Collisions{*this};
    Camera m_Camera;

private:
    uint32_t issueObjectId();

    bool m_RenderListDirty = false;
    int32_t m_NextObjectIndex = 1;
    std::unordered_map<uint32_t, std::shared_ptr<Object>> m_Objects;
    std::unordered_map<uint32_t, Renderable> m_Renderables;
    std::shared_ptr<WorldContext> m_Context;
    std::vector<RenderItem> m_RenderList;
    // Batch storage reused from frame to frame; the first m_BatchCount are
    // this frame's.
    std::vector<RenderBatch> m_Batches;
    std::size_t m_BatchCount = 0;
};

} // namespace velmora
