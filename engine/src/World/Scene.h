// ---------------------------------------------------------------------------
// Velmora :: World :: Scene
//
// One world: sprite objects, world texts, one camera and one collision
// manager. The Object handed to Python is just (weak scene, id); a sprite's
// data is one record in the scene's SpriteStore, which keeps the records in
// drawing order, batch by batch, as they change. World texts are records in
// spawn order, read in place by the text renderer.
//
// Spawning and killing either complete or change nothing: the steps that
// can fail come first, then the ones that cannot.
// ---------------------------------------------------------------------------
#pragma once

#include "Collision/CollisionManager.h"
#include "Intermediate/MaterialManager.h"
#include "Intermediate/MeshManager.h"
#include "Shapes/ShapeList.h"
#include "Text/TextRecord.h"
#include "Types/DrawData.h"
#include "World/Camera.h"
#include "World/SpriteStore.h"
#include "World/TextObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

class Object;
class TextObject;
struct WorldContext;

class Scene : public std::enable_shared_from_this<Scene> {
public:
    Scene(std::shared_ptr<WorldContext> context, int32_t id);
    ~Scene();

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Resolves the material (loading its shader and texture on first use)
    // and the mesh, files the sprite under a new id and returns its handle.
    // When that fails the error propagates, nothing is kept for the id and
    // the id is used up.
    std::shared_ptr<Object> spawnObject(const MeshAsset& asset, const MaterialDesc& desc, types::Vec2 pos,
                                        int32_t zIndex);

    // What the binding layer spawns: a quad of half extents (halfX, halfY)
    // with the material of a fresh sprite (see makeSpriteMaterial), without
    // building the descriptions.
    std::shared_ptr<Object> spawnQuad(types::Vec2 pos, types::Vec2 halfExtents, const std::string& shaderPath,
                                      bool hasTexture, int32_t zIndex);

    bool hasObject(uint32_t id) const { return m_Sprites.contains(id); }
    // Drops every record of the object.
    void removeObject(uint32_t id);

    // Keyed lookups: std::out_of_range, naming the id, when it is not live.
    const Transform& getTransform(uint32_t id) const { return spriteOf(id).transform; }
    const Color& getObjectColor(uint32_t id) const { return spriteOf(id).color; }
    // The transform, or null when the id is not live.
    const Transform* findTransform(uint32_t id) const
    {
        const Sprite* sprite = m_Sprites.find(id);
        return sprite ? &sprite->transform : nullptr;
    }
    // The body of Object.move (relative) and move_to: the new position
    // (ignored while the scene is inactive), then collision's part (the
    // move is recorded, an auto-colliding object is pushed out). False when
    // the id is not live.
    bool moveObject(uint32_t id, types::Vec2 to, bool relative);
    // These three are ignored while the scene is inactive.
    void setTransform(uint32_t id, const Transform& transform);
    // Moves the object, keeping its rotation and scale.
    void setPosition(uint32_t id, types::Vec2 pos);
    void setObjectColor(uint32_t id, const Color& color);
    // Gives a textured object another texture and texture unit (it moves to
    // that batch); an untextured one keeps drawing untextured. Throws, with
    // nothing changed, for a unit the context does not have.
    void useTexture(uint32_t id, const std::string& texturePath, int32_t slot);

    // The batches of this frame, in drawing order; always up to date.
    SpriteBatches buildBatches() { return m_Sprites.batches(); }
    const SpriteStore& getSprites() const { return m_Sprites; }
    std::size_t getObjectCount() const { return m_Sprites.size(); }

    void updateCamera(float viewWidth, float viewHeight, float dt);
    // The camera's projection x view, as the frame's drawing uses it.
    glm::mat4 viewProjection() const { return m_Camera.projection * m_Camera.view; }
    // Draws the sprites through the camera with the context's renderer.
    void draw();
    void clear();

    // World texts: their own id counter, apart from sprites.
    std::shared_ptr<TextObject> spawnTextObject(float posX, float posY, const std::string& text, float scale);
    // Keyed lookup; std::out_of_range, naming the id, once the scene was
    // cleared (or for an id that was never this scene's).
    TextRecord& getTextRecord(uint32_t id);
    // Every world text, in spawn order, for this frame's drawing.
    const std::vector<TextRecord>& getTextRecords() const { return m_TextRecords; }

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

    // --- Additions: window coordinates ----------------------------------------
    // The world point drawn at a point of the window (window coordinates, as
    // the mouse reports them), through this scene's camera as it stands and
    // the window's current size, and back: the exact inverse of drawing, for
    // an active scene or not. In a window without area (none, or a minimised
    // one on some systems) the window point is taken as the centre: the
    // world point is the camera's position and every world point is at (0, 0).
    // std::invalid_argument for a coordinate or a camera that is not finite,
    // and (screen to world) for a camera of zoom 0.
    types::Vec2 screenToWorld(types::Vec2 screen) const;
    types::Vec2 worldToScreen(types::Vec2 world) const;

private:
    // How the collision manager reads and writes this scene's positions.
    collision::PositionAccess positionAccess();
    uint32_t issueObjectId();
    const Sprite& spriteOf(uint32_t id) const;
    // Files a sprite whose material is resolved and whose mesh (if it is
    // not a quad) is kept; what can fail comes before the commit.
    std::shared_ptr<Object> fileSprite(uint32_t id, const Sprite& sprite, const BatchKey& key);

    int32_t m_NextObjectIndex = 1;
    std::shared_ptr<WorldContext> m_Context;
    SpriteStore m_Sprites;

    // World texts: records of the text ids from m_FirstTextIndex on (text
    // objects are removed only all at once, by clear).
    int32_t m_NextTextObjectIndex = 1;
    int32_t m_FirstTextIndex = 1;
    std::vector<TextRecord> m_TextRecords;

    // --- Additions: texture regions ------------------------------------------
public:
    // A rectangle of an image in pixels from its top-left corner; a negative
    // width or height shows the same rectangle mirrored.
    struct Region {
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    };
    // The sprite shows that rectangle of its texture from now on (until its
    // texture changes). std::invalid_argument, naming the argument and with
    // nothing changed, for a value that is not finite, a width or height of
    // 0, or a rectangle reaching outside the image (when the image has
    // pixels; an untextured sprite's region is only kept). std::out_of_range
    // for an id that is not live. Nothing moves between batches.
    void setRegion(uint32_t id, const Region& region);
    // The region set, or the whole image ((0, 0, 0, 0) without one).
    Region getRegion(uint32_t id) const;
    // Texture coordinates inside a region's edges by this fraction of a
    // texel: with nearest filtering a sample never lands on a neighbouring
    // texel, whatever the zoom or position, and the shift is invisible.
    static constexpr float kRegionInset = 1.0f / 256.0f;

private:
    // The regions set, by id: read back exactly as given (the record keeps
    // only their texture coordinates).
    std::unordered_map<uint32_t, Region> m_Regions;

    // --- Additions: shapes ----------------------------------------------------
public:
    // This frame's shapes in world units, drawn by the next render() while
    // the scene is active, then forgotten (see Application::render).
    ShapeList& getShapes() { return m_Shapes; }
    // Framebuffer pixels per world unit as the scene is drawn now (1 without
    // a window): what circles choose their sides by.
    float pixelsPerUnit() const;

private:
    ShapeList m_Shapes;

    // --- Many objects in one call --------------------------------------------
public:
    // Each does, for ids[0] to ids[count - 1] in that order, exactly what the
    // single call does for one id: moveObject to a position (push-out
    // included), the rotation write of Object.set_rotation, setObjectColor.
    // Ids that are not live are skipped, as the single calls skip them, and
    // a scene that is not active keeps its objects still. Values come
    // `Value` (float or double) at a time, packed: x, y per position, one
    // angle, r, g, b, a per colour; a double is rounded to float as a single
    // call's argument is. The arrays must be aligned for Value.
    template <typename Value>
    void moveObjectsTo(const uint32_t* ids, std::size_t count, const Value* positions);
    template <typename Value>
    void setRotations(const uint32_t* ids, std::size_t count, const Value* angles);
    template <typename Value>
    void setObjectColors(const uint32_t* ids, std::size_t count, const Value* colors);
    // x, y of each id as Object.pos reads it: (0, 0) for one that is not live.
    template <typename Value>
    void getPositions(const uint32_t* ids, std::size_t count, Value* positions) const;
};

} // namespace velmora
