// ---------------------------------------------------------------------------
// Velmora :: World :: TextObject (implementation)
// ---------------------------------------------------------------------------
#include "TextObject.h"

#include "World/Scene.h"

namespace velmora {

// Text objects may change while their scene is inactive: unlike sprites,
// nothing caches them between frames.

std::string TextObject::getText() const
{
    const auto scene = m_Scene.lock();
    return scene ? scene->getTextRecord(m_Id).text : std::string();
}

float TextObject::getScale() const
{
    const auto scene = m_Scene.lock();
    return scene ? scene->getTextRecord(m_Id).scale : 0.0f;
}

Color TextObject::getColor() const
{
    const auto scene = m_Scene.lock();
    return scene ? scene->getTextRecord(m_Id).color : Color{};
}

void TextObject::setText(const std::string& text)
{
    if (const auto scene = m_Scene.lock())
        scene->getTextRecord(m_Id).text = text;
}

void TextObject::setScale(float scale)
{
    if (const auto scene = m_Scene.lock())
        scene->getTextRecord(m_Id).scale = scale;
}

void TextObject::setColor(float r, float g, float b, float a)
{
    if (const auto scene = m_Scene.lock())
        scene->getTextRecord(m_Id).color = Color{r, g, b, a};
}

} // namespace velmora
