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

#include "Text/TextRecord.h"
#include "World/SceneHandle.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class TextObject : public SceneHandle {
public:
    TextObject(std::weak_ptr<Scene> scene, uint32_t id) : SceneHandle(std::move(scene), id) {}

    std::string getText() const;
    float getScale() const;
    Color getColor() const;

    void setText(const std::string& text);
    void setScale(float scale);
    void setColor(float r, float g, float b, float a);
};

} // namespace velmora
