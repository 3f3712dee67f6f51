// ---------------------------------------------------------------------------
// Velmora :: Types :: Vec2
//
// Two 32-bit floats: positions, scales and offsets everywhere in the engine.
// ---------------------------------------------------------------------------
#pragma once

namespace velmora::types {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

} // namespace velmora::types
