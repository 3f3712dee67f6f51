// ---------------------------------------------------------------------------
// Velmora :: World :: TextObject
//
// A string placed in a scene's world, drawn through the scene's camera after
// its sprites. The scene owns the TextRecord; the TextObject handed to Python
// is (weak scene, id). With the scene gone the handle reads neutral values
// and ignores writes; with the scene alive but the record gone (the scene was
// cleared) every operation raises std::out_of_range.
// ---------------------------------------------------------------------------
#pragma once

#include "World/Records.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class Scene;

struct TextRecord {
    std::string text;      // bytes 32..126 are drawn, others skipped
    float x = 0.0f;        // start of the baseline, world units
    float y = 0.0f;
    float scale = 0.0f;    // points: scale / 48 world units per atlas pixel
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
};

class TextObject {
public:
    TextObject(const std::shared_ptr<Scene>& scene, uint32_t id) : m_Scene(scene), m_Id(id) {}

    uint32_t getId() const { return m_Id; }

    std::string getText() const;
    float getScale() const;
    Color getColor() const;

    void setText(const std::string& text);
    void setScale(float scale);
    void setColor(float r, float g, float b, float a);

private:
    std::weak_ptr<Scene> m_Scene;
    uint32_t m_Id;
};

} // namespace velmora
