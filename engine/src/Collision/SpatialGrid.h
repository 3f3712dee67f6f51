// ---------------------------------------------------------------------------
// Velmora :: Collision :: SpatialGrid
//
// A uniform grid of square cells mapping cells to the ids whose bounds cover
// them. Cells are hashed, so the world has no edges; a cell that empties
// stays as an empty entry and is reused when something enters it again,
// until emptied cells make up half the table: then they are swept out, so
// the table follows the area things cover now, not all they ever crossed.
// ---------------------------------------------------------------------------
#pragma once

#include "Collision/AABB.h"
#include "Collision/CellTable.h"
#include "Types/IdTable.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::collision {

struct CellKey {
    int32_t x = 0;  // column: floor(world x / cell size)
    int32_t y = 0;  // row: floor(world y / cell size)

    bool operator==(const CellKey& other) const { return x == other.x && y == other.y; }
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& key) const
    {
        // Mixes both coordinates so that neighbouring cells spread over buckets.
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

class SpatialGrid {
public:
    explicit SpatialGrid(float cellSize = 12.0f) : m_CellSize(cellSize) {}

    CellRange cellRange(const AABB& bounds) const;

    // Registers the id in every cell its bounds cover, row by row, column by
    // column (ascending). The id's previous cells are forgotten, not emptied:
    // remove the id first when it moves.
    void insert(uint32_t id, const AABB& bounds) { insertRange(id, cellRange(bounds)); }
    void insertRange(uint32_t id, const CellRange& range);
    // Takes every given id out of all its cells; unknown ids are skipped.
    void removeIds(const std::vector<uint32_t>& ids);
    void remove(uint32_t id);
    // remove(id) then insertRange(id, range), with fewer lookups when the
    // range is the one the id already covers. With `keepOrder` false the id
    // may keep its place within its cells instead of going to their ends.
    void refile(uint32_t id, const CellRange& range, bool keepOrder);
    // For a caller that keeps each id's cells itself (the id is then not in
    // m_ObjectCells): files it in `to`, out of `from` (empty when it was not
    // filed). Unchanged cells are left as they are.
    void move(uint32_t id, const CellRange& from, const CellRange& to);
    // The ids registered in the cells the bounds cover, each once, in order of
    // first appearance (rows ascending, then columns, then insertion order).
    // Appends to `out`.
    void query(const AABB& bounds, std::vector<uint32_t>& out) const { queryRange(cellRange(bounds), out); }
    void queryRange(const CellRange& range, std::vector<uint32_t>& out) const;
    // The cell holding a coordinate, clamped far inside int32.
    int32_t cellIndex(double coordinate) const;
    std::vector<uint32_t> query(const AABB& bounds) const
    {
        std::vector<uint32_t> out;
        query(bounds, out);
        return out;
    }
    bool contains(uint32_t id) const { return m_ObjectCells.contains(id); }
    // The cells the id is filed in; null when it is not filed.
    const CellRange* cellsOf(uint32_t id) const { return m_ObjectCells.find(id); }
    void clear();

    float m_CellSize;
    CellTable<CellKey, CellKeyHash> m_Cells;
    // The cells each id is filed in: always a whole block, row by row.
    types::IdTable<CellRange> m_ObjectCells;

private:
    // Bounds that would cover more cells than this (a box thousands of units
    // wide, or an infinite one) are not spread over cells; they are kept in
    // m_Oversized and checked against every query instead.
    static constexpr uint64_t kMaxCellsPerId = 1u << 16;
    // Emptied cells are swept out once there are more than this many and
    // they make up half the table.
    static constexpr std::size_t kSweepAbove = 256;

    void appendUnique(uint32_t id, std::vector<uint32_t>& out, std::size_t first) const;
    void fileInto(uint32_t id, const CellRange& range);
    void takeOutOf(uint32_t id, const CellRange& range);

    std::vector<std::pair<uint32_t, CellRange>> m_Oversized;
    // Cells emptied by removals since the last sweep (some may have filled
    // again: an upper bound of the empty cells in m_Cells).
    std::size_t m_EmptiedCells = 0;
};

} // namespace velmora::collision
