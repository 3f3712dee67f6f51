// ---------------------------------------------------------------------------
// Velmora :: Collision :: AABB, Hit and Direction
//
// Axis-aligned boxes (centre and half extents), the hit record a query
// returns, and the two pure tests everything else builds on: the inclusive
// hit test (touching edges count) and the exclusive penetration test that
// drives push-out (touching edges are left alone, so a pushed object can
// rest against a wall without being pushed again).
// ---------------------------------------------------------------------------
#pragma once

#include "Types/Vec2.h"

#include <cmath>
#include <cstdint>

namespace velmora::collision {

struct AABB {
    types::Vec2 pos;      // centre (object-local offset, or world position)
    float width = 0.0f;   // half extent along x
    float height = 0.0f;  // half extent along y
};

// Which side of B the first box A touches from. Plain enum: scripts compare
// it with ints.
enum Direction : int32_t {
    Top = 0,
    Bottom = 1,
    Right = 2,
    Left = 3,
};

struct Hit {
    AABB A;                   // world box of the asking object
    AABB B;                   // world box of the other object
    bool collision = false;
    Direction direction = Top;
};

// Both boxes in world coordinates. A always carries both boxes, also when they
// do not touch.
inline Hit hitTest(const AABB& a, const AABB& b)
{
    Hit hit{a, b, false, Top};
    const float dx = a.pos.x - b.pos.x;
    const float dy = a.pos.y - b.pos.y;
    const float sumW = a.width + b.width;
    const float sumH = a.height + b.height;
    const float absX = std::fabs(dx);
    const float absY = std::fabs(dy);
    if (sumW >= absX && sumH >= absY) {
        hit.collision = true;
        const float ovX = sumW - absX;
        const float ovY = sumH - absY;
        // The side is the one across the smaller overlap; equal overlaps
        // count as vertical.
        if (ovY > ovX)
            hit.direction = dx > 0.0f ? Right : Left;
        else
            hit.direction = dy > 0.0f ? Bottom : Top;
    }
    return hit;
}

struct Penetration {
    types::Vec2 push;  // moves A's box out of B's
    bool hit = false;
};

// a and b are object-local boxes, posA and posB their objects' positions.
// The push runs along the axis of smaller overlap.
inline Penetration penetration(const AABB& a, types::Vec2 posA, const AABB& b, types::Vec2 posB)
{
    const float dx = (a.pos.x + posA.x) - (b.pos.x + posB.x);
    const float dy = (a.pos.y + posA.y) - (b.pos.y + posB.y);
    const float ovX = a.width + b.width - std::fabs(dx);
    const float ovY = a.height + b.height - std::fabs(dy);
    // Written as "both overlaps positive" so that a NaN coordinate never
    // produces a (NaN) push.
    if (!(ovX > 0.0f && ovY > 0.0f))
        return {};
    if (ovY > ovX)
        return {{dx > 0.0f ? ovX : -ovX, 0.0f}, true};
    return {{0.0f, dy > 0.0f ? ovY : -ovY}, true};
}

} // namespace velmora::collision
