// ---------------------------------------------------------------------------
// Velmora :: World :: SceneHandle
//
// What Object and TextObject share: a weak reference to their scene (a
// handle never keeps its scene alive) and their id. All their data lives in
// the scene; a handle whose scene is gone reads neutral values and ignores
// writes.
// ---------------------------------------------------------------------------
#pragma once

#include <cstdint>
#include <memory>

namespace velmora {

class Scene;

class SceneHandle {
public:
    uint32_t getId() const { return m_Id; }
    // The scene, or null once it is gone.
    std::shared_ptr<Scene> getScene() const { return m_Scene.lock(); }
    // Whether `scene` made this handle, also once the object was killed:
    // the two share an owner. Takes no lock (no atomic count), so asking
    // it of many handles costs a compare each; a handle of a scene that is
    // gone belongs to none that lives.
    bool isOf(const std::weak_ptr<Scene>& scene) const
    {
        return !m_Scene.owner_before(scene) && !scene.owner_before(m_Scene);
    }

protected:
    SceneHandle(std::weak_ptr<Scene> scene, uint32_t id) : m_Scene(std::move(scene)), m_Id(id) {}

    // `read(scene)` with the scene locked for the call, or `fallback` once
    // the scene is gone.
    template <typename Result, typename Read>
    Result readOr(Result fallback, Read&& read) const
    {
        const std::shared_ptr<Scene> scene = m_Scene.lock();
        return scene ? read(*scene) : fallback;
    }
    // `write(scene)` with the scene locked for the call; nothing once it is
    // gone.
    template <typename Write>
    void writeIf(Write&& write) const
    {
        if (const std::shared_ptr<Scene> scene = m_Scene.lock())
            write(*scene);
    }

    std::weak_ptr<Scene> m_Scene;
    uint32_t m_Id;
};

} // namespace velmora
