// ---------------------------------------------------------------------------
// Velmora :: Collision :: CellRange
//
// Cells of the collision grid: a cell's key, its hash, and the inclusive
// block of cells a box covers.
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::collision {

struct CellKey {
    int32_t x = 0;  // column: floor(world x / cell size), then >> level
    int32_t y = 0;  // row: floor(world y / cell size), then >> level

    bool operator==(const CellKey& other) const { return x == other.x && y == other.y; }
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& key) const
    {
        // Mixes both coordinates so that neighbouring cells spread over
        // slots: a dense level then keeps its probe runs short.
        uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(key.x)) << 32) | static_cast<uint32_t>(key.y);
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdull;
        v ^= v >> 33;
        return static_cast<std::size_t>(v);
    }
};

// The inclusive block of cells a box covers. Empty when the box has a NaN
// coordinate (such a box touches nothing).
struct CellRange {
    int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;

    bool empty() const { return x1 < x0 || y1 < y0; }
    uint64_t count() const
    {
        return empty() ? 0 : static_cast<uint64_t>(static_cast<int64_t>(x1) - x0 + 1)
                                 * static_cast<uint64_t>(static_cast<int64_t>(y1) - y0 + 1);
    }
    bool operator==(const CellRange& other) const
    {
        return (empty() && other.empty())
               || (x0 == other.x0 && x1 == other.x1 && y0 == other.y0 && y1 == other.y1);
    }
    bool contains(const CellKey& key) const { return key.x >= x0 && key.x <= x1 && key.y >= y0 && key.y <= y1; }
    bool intersects(const CellRange& other) const
    {
        return !empty() && !other.empty() && x0 <= other.x1 && other.x0 <= x1 && y0 <= other.y1 && other.y0 <= y1;
    }
};

} // namespace velmora::collision
