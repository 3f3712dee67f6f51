// ---------------------------------------------------------------------------
// Velmora :: World :: Scene
//
// One world: sprite objects, world texts and one camera. The Object handed
// to Python is just (weak scene, id); everything else lives here.
//
// Storage: one dense array of Sprite records kept in drawing order (z_index,
// shader, texture, id), so each batch is a run of it. A spawn appends to an
// unsorted tail and a kill leaves a tombstone; the next frame merges the tail
// in and squeezes the tombstones out, in linear time. Ids reach their record
// through a slot (id -> slot by hash, slot -> index by array), so records can
// move without touching the handles.
// ---------------------------------------------------------------------------
#pragma once

#include "Collision/CollisionManager.h"
#include "World/Camera.h"
#include "World/Records.h"
#include "World/TextObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

class Object;
struct WorldContext;

class Scene : public std::enable_shared_from_this<Scene> {
public:
    Scene(std::shared_ptr<WorldContext> context, int32_t id);
    ~Scene();

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Registers the descriptions under a new id, builds mesh and material and
    // returns the object's handle. When the build fails the error propagates,
    // nothing is kept for the id and the id is used up.
    std::shared_ptr<Object> spawnObject(const MeshAsset& asset, const MaterialDesc& desc, types::Vec2 pos,
                                        int32_t zIndex);

    bool hasObject(uint32_t id) const { return m_SlotById.count(id) != 0; }
    // Drops every record of the object, here and in the shared managers.
    void removeObject(uint32_t id);

    // Keyed lookups: std::out_of_range when the id is not live.
    const Transform& getTransform(uint32_t id) const { return spriteOf(id).transform; }
    const Color& getObjectColor(uint32_t id) const { return spriteOf(id).color; }
    // Both ignored while the scene is inactive.
    void setTransform(uint32_t id, const Transform& transform);
    void setObjectColor(uint32_t id, const Color& color);
    // Moves the object, keeping its rotation and scale; ignored while the
    // scene is inactive.
    void setPosition(uint32_t id, types::Vec2 pos);
    // Picks up a rebuilt material (a new texture) for the object's batch.
    void refreshMaterial(uint32_t id);

    // The batches of this frame, in drawing order; brings the sprite array up
    // to date first (unless the scene is inactive).
    BatchList buildBatches();
    // The sprite array the batches index into.
    const std::vector<Sprite>& getSprites() const { return m_Sprites; }
    std::size_t getObjectCount() const { return m_SlotById.size(); }

    void updateCamera(float viewWidth, float viewHeight, float dt);
    void clear();

    // World texts: their own id counter and registries, apart from sprites.
    std::shared_ptr<TextObject> spawnTextObject(float posX, float posY, const std::string& text, float scale);
    // Keyed lookup; std::out_of_range once the scene was cleared.
    TextRecord& getTextRecord(uint32_t id) { return m_TextRecords.at(id); }
    // Copies of every world text, for this frame's drawing.
    std::vector<TextRecord> collectTexts() const;

    Camera& getCamera() { return m_Camera; }

    // Where the id counters stand; the setter is the seam through which
    // tests reach the limits without millions of spawns.
    int32_t getNextObjectIndex() const { return m_NextObjectIndex; }
    void setNextIndices(int32_t nextObjectIndex, int32_t nextTextObjectIndex);

    // The low 24 bits of an id count the spawns of one kind in a scene.
    static constexpr int32_t kLastIndex = 0xFFFFFF;
    WorldContext& getContext() { return *m_Context; }

    int32_t m_Id;
    bool m_Inactive = false;
    collision::CollisionManager m_Collisions{positionAccess()};
    Camera m_Camera;

private:
    struct Slot {
        uint32_t index = 0;               // into m_Sprites
        std::shared_ptr<Object> handle;   // the scene's share of the handle
    };

    // How the collision manager reads and writes this scene's positions.
    collision::PositionAccess positionAccess();
    uint32_t issueObjectId();
    const Sprite& spriteOf(uint32_t id) const { return m_Sprites[m_Slots[m_SlotById.at(id)].index]; }
    Sprite& spriteOf(uint32_t id) { return m_Sprites[m_Slots[m_SlotById.at(id)].index]; }
    void releaseObjectResources(uint32_t id);

    // Squeezes out tombstones, keeping the order; the batches are left to
    // the caller to rebuild.
    void squeezeTombstones();
    // Merges the spawned tail into the sorted array and rebuilds the batches.
    void refresh();
    void rebuildBatches();

    bool m_RenderListDirty = false;
    bool m_OrderBroken = false;       // a key changed in place: sort everything
    int32_t m_NextObjectIndex = 1;
    std::shared_ptr<WorldContext> m_Context;

    std::vector<Sprite> m_Sprites;
    std::size_t m_SortedCount = 0;    // m_Sprites[0, m_SortedCount) is in drawing order
    std::size_t m_DeadCount = 0;      // tombstones in m_Sprites
    std::vector<Slot> m_Slots;
    std::vector<uint32_t> m_FreeSlots;
    std::unordered_map<uint32_t, uint32_t> m_SlotById;
    std::vector<RenderBatch> m_Batches;

    // World texts: their own counter and registries, apart from the sprites.
    int32_t m_NextTextObjectIndex = 1;
    std::unordered_map<uint32_t, std::shared_ptr<TextObject>> m_TextObjects;
    std::unordered_map<uint32_t, TextRecord> m_TextRecords;
};

} // namespace velmora
