// ---------------------------------------------------------------------------
// Velmora :: World :: TextObject (implementation)
// ---------------------------------------------------------------------------
#include "TextObject.h"

#include "World/Scene.h"

namespace velmora {

// Text objects may change while their scene is inactive: the text renderer
// reads the records afresh every frame the scene is drawn.

std::string TextObject::getText() const
{
    return readOr(std::string(), [&](Scene& scene) { return scene.getTextRecord(m_Id).text; });
}

float TextObject::getScale() const
{
    return readOr(0.0f, [&](Scene& scene) { return scene.getTextRecord(m_Id).scale; });
}

Color TextObject::getColor() const
{
    return readOr(Color{}, [&](Scene& scene) { return scene.getTextRecord(m_Id).color; });
}

void TextObject::setText(const std::string& text)
{
    writeIf([&](Scene& scene) { scene.getTextRecord(m_Id).text = text; });
}

void TextObject::setScale(float scale)
{
    writeIf([&](Scene& scene) { scene.getTextRecord(m_Id).scale = scale; });
}

void TextObject::setColor(float r, float g, float b, float a)
{
    writeIf([&](Scene& scene) { scene.getTextRecord(m_Id).color = Color{r, g, b, a}; });
}

} // namespace velmora
