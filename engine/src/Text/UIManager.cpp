// ---------------------------------------------------------------------------
// Velmora :: Text :: UIManager (implementation)
// ---------------------------------------------------------------------------
#include "UIManager.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmora {

UIManager::UIManager(std::shared_ptr<WorldContext> context, int32_t id) : m_Id(id), m_Context(std::move(context)) {}

std::shared_ptr<ui::text::Text> UIManager::addText(float posX, float posY, const std::string& text, float scale,
                                                   ui::text::Anchor anchor)
{
    // Ids are not reused before the layer is cleared: a removed Text must
    // never come to stand for a newer one.
    if (m_NextTextIndex > kLastTextIndex)
        throw std::runtime_error("[UIManager] Layer " + std::to_string(m_Id)
                                 + " has run out of text ids: it has added 16777216 texts; use a new layer.");
    // Shifted as unsigned: layer ids from 128 up reach the sign bit.
    const uint32_t low = static_cast<uint32_t>(m_NextTextIndex);
    const int32_t id = static_cast<int32_t>((static_cast<uint32_t>(m_Id) << 24) | low);
    auto created = std::make_shared<ui::text::Text>(
        ui::text::Text{id, text, {posX, posY}, scale, Color{0.0f, 0.0f, 0.0f, 1.0f}, anchor});
    m_Texts.push_back(created);
    ++m_NextTextIndex;
    return created;
}

void UIManager::removeText(const ui::text::Text& text)
{
    // Only the very text: a Text of another layer (layer ids from 256 on
    // repeat the top byte) or one removed before a clear must not take a
    // live entry with it. Later texts keep their order.
    const auto found = std::find_if(m_Texts.begin(), m_Texts.end(),
                                    [&](const std::shared_ptr<ui::text::Text>& entry) { return entry.get() == &text; });
    if (found != m_Texts.end())
        m_Texts.erase(found);
}

void UIManager::clear()
{
    m_Texts.clear();
    m_NextTextIndex = 0;
    m_Shapes.clear();
}

} // namespace velmora
