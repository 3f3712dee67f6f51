// ---------------------------------------------------------------------------
// Velmora :: Collision :: SpatialGrid
//
// A uniform grid of square cells mapping cells to the ids whose bounds cover
// them. Cells are hashed, so the world has no edges; a cell that empties
// stays as an empty entry and is reused when something enters it again,
// until emptied cells make up half the table: then they are swept out, so
// the table follows the area things cover now, not all they ever crossed.
//
// Each cell holds two lists, in one slot: `filed`, the ids whose cells the
// grid keeps itself (insert, refile, remove, query), and `placed`, the ids
// whose cells the caller keeps (place, queryPlaced). The collision manager
// keeps its frame-start view in the first and push-out's view of current
// positions in the second: a mover's cells in both are then one cache line
// each, not two, in a level too large for the caches.
// ---------------------------------------------------------------------------
#pragma once

#include "Collision/AABB.h"
#include "Collision/CellTable.h"
#include "Types/IdTable.h"
#include "Types/InlineList.h"

#include <array>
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

// A cell's ids in the order they were filed; most cells hold one or two.
using IdList = types::InlineList<uint32_t, 4>;

struct CellLists {
    IdList filed;
    IdList placed;

    bool empty() const { return filed.empty() && placed.empty(); }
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
    // The ids registered in the cells the bounds cover, each once, in order of
    // first appearance (rows ascending, then columns, then insertion order).
    // Appends to `out`.
    void query(const AABB& bounds, std::vector<uint32_t>& out) const { queryRange(cellRange(bounds), out); }
    void queryRange(const CellRange& range, std::vector<uint32_t>& out) const
    {
        queryLayer(Layer::Filed, range, out);
    }

    // The placed ids, for a caller that keeps each id's cells itself (they
    // are apart from the filed ones: an id may be in both). place() puts
    // the id in `to`, out of `from` (empty when it was not placed);
    // unchanged cells are left as they are. queryPlaced() is queryRange()
    // over the placed ids.
    void place(uint32_t id, const CellRange& from, const CellRange& to);
    void queryPlaced(const CellRange& range, std::vector<uint32_t>& out) const
    {
        queryLayer(Layer::Placed, range, out);
    }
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
    // Forgets every filed id; the placed ones stay.
    void clearFiled();
    void clear();

    float m_CellSize;
    CellTable<CellKey, CellLists, CellKeyHash> m_Cells;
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

    enum class Layer { Filed, Placed };
    static IdList& listOf(CellLists& cell, Layer layer) { return layer == Layer::Filed ? cell.filed : cell.placed; }
    static const IdList& listOf(const CellLists& cell, Layer layer)
    {
        return layer == Layer::Filed ? cell.filed : cell.placed;
    }

    void appendUnique(uint32_t id, std::vector<uint32_t>& out, std::size_t first) const;
    void fileInto(Layer layer, uint32_t id, const CellRange& range);
    void takeOutOf(Layer layer, uint32_t id, const CellRange& range);
    void queryLayer(Layer layer, const CellRange& range, std::vector<uint32_t>& out) const;
    void sweepIfHalfEmpty();

    // Per layer.
    std::array<std::vector<std::pair<uint32_t, CellRange>>, 2> m_Oversized;
    // Cells emptied (both lists) by removals since the last sweep (some may
    // have filled again: an upper bound of the empty cells in m_Cells).
    std::size_t m_EmptiedCells = 0;
};

} // namespace velmora::collision
