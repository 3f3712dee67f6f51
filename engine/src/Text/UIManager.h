// ---------------------------------------------------------------------------
// Velmora :: Text :: UIManager and UI text
//
// A UI layer: screen-space texts placed relative to a corner or the centre
// of the window, drawn over the scene while the layer is the application's
// active one. Each Text is shared between the layer and the script, so a
// change made from Python shows from the next frame on.
// ---------------------------------------------------------------------------
#pragma once

#include "Shapes/ShapeList.h"
#include "Types/DrawData.h"
#include "Types/Vec2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

struct WorldContext;

namespace ui::text {

enum class Anchor : int32_t {
    TopLeft = 0,
    TopRight = 1,
    BottomLeft = 2,
    BottomRight = 3,
    Center = 4,
};

struct Text {
    int32_t id = 0;            // (layer id << 24) | layer's counter
    std::string text;
    types::Vec2 position;      // pixels inward from the anchor's corner
    float scale = 0.0f;        // points
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    Anchor anchor = Anchor::TopLeft;
};

} // namespace ui::text

class UIManager {
public:
    UIManager(std::shared_ptr<WorldContext> context, int32_t id);

    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    std::shared_ptr<ui::text::Text> addText(float posX, float posY, const std::string& text, float scale,
                                            ui::text::Anchor anchor);
    // Removes the layer's entry with the text's id, if that entry is this
    // very text; does nothing otherwise.
    void removeText(const ui::text::Text& text);
    // Every text of the layer, in the order they were added: what the text
    // renderer reads, in place, every frame the layer is drawn.
    const std::vector<std::shared_ptr<ui::text::Text>>& getTexts() const { return m_Texts; }
    // Empties the layer; ids start again at index 0.
    void clear();

    std::size_t size() const { return m_Texts.size(); }

    // The seam through which tests reach the id limit.
    void setNextTextIndex(int32_t next) { m_NextTextIndex = next; }
    static constexpr int32_t kLastTextIndex = 0xFFFFFF;

    int32_t m_Id;

    // Addition: this frame's shapes in framebuffer pixels (origin
    // bottom-left), drawn by the next render() while the layer is active,
    // before its texts, then forgotten.
    ShapeList& getShapes() { return m_Shapes; }

private:
    ShapeList m_Shapes;
    std::vector<std::shared_ptr<ui::text::Text>> m_Texts;
    int32_t m_NextTextIndex = 0;
    std::shared_ptr<WorldContext> m_Context; // held for the layer's lifetime, unused by the texts
};

} // namespace velmora
