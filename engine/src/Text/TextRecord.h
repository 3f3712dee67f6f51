// ---------------------------------------------------------------------------
// Velmora :: Text :: TextRecord
//
// A scene's data of one world text: what the text renderer reads, in place,
// every frame the scene is drawn.
// ---------------------------------------------------------------------------
#pragma once

#include "Types/DrawData.h"

#include <string>

namespace velmora {

struct TextRecord {
    std::string text;      // bytes 32..126 are drawn, others skipped
    float x = 0.0f;        // start of the baseline, world units
    float y = 0.0f;
    float scale = 0.0f;    // points: scale / 48 world units per atlas pixel
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace velmora
