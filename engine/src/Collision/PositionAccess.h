// ---------------------------------------------------------------------------
// Velmora :: Collision :: PositionAccess
//
// How the collision manager reaches object positions without knowing the
// world that keeps them: the owner (a scene) answers through two plain
// functions. Reads of an id the owner does not hold throw std::out_of_range.
// ---------------------------------------------------------------------------
#pragma once

#include "Types/Vec2.h"

#include <cstdint>

namespace velmora::collision {

struct PositionAccess {
    void* owner = nullptr;
    types::Vec2 (*read)(const void* owner, uint32_t id) = nullptr;
    // A push-out's write; the owner may ignore it (a scene that is not the
    // active one keeps its objects still).
    void (*write)(void* owner, uint32_t id, types::Vec2 pos) = nullptr;

    types::Vec2 position(uint32_t id) const { return read(owner, id); }
    void setPosition(uint32_t id, types::Vec2 pos) const { write(owner, id, pos); }
};

} // namespace velmora::collision
