// ---------------------------------------------------------------------------
// Velmora :: Text :: UIManager (implementation)
// ---------------------------------------------------------------------------
#include "UIManager.h"

#include <utility>

namespace velmora {

UIManager::UIManager(std::shared_ptr<WorldContext> context, int32_t id) : m_Id(id), m_Context(std::move(context)) {}

std::shared_ptr<ui::text::Text> UIManager::addText(float posX, float posY, const std::string& text, float scale,
                                                   ui::text::Anchor anchor)
{
    // Shifted as unsigned: layer ids from 128 up reach the sign bit.
    const uint32_t low = static_cast<uint32_t>(m_NextTextIndex++) & 0xFFFFFFu;
    const int32_t id = static_cast<int32_t>((static_cast<uint32_t>(m_Id) << 24) | low);
    auto created = std::make_shared<ui::text::Text>(
        ui::text::Text{id, text, {posX, posY}, scale, Color{0.0f, 0.0f, 0.0f, 1.0f}, anchor});
    return m_Texts[id] = std::move(created);
}

void UIManager::removeText(int32_t id)
{
    m_Texts.erase(id);
}

void UIManager::collectTexts(std::vector<ui::text::Text>& list) const
{
    list.clear();
    list.reserve(m_Texts.size());
    for (const auto& [id, text] : m_Texts)
        list.push_back(*text);
}

void UIManager::clear()
{
    m_Texts.clear();
    m_NextTextIndex = 0;
}

} // namespace velmora
