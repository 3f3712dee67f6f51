// ---------------------------------------------------------------------------
// Velmora :: Collision :: SpatialGrid
//
// Finds the ids whose bounds share cells with a block of cells. Cells are
// squares of m_CellSize (the `cell` unit below); a box covers the inclusive
// block of cells its edges fall in. The grid does not spread an id over
// that whole block: it keeps levels of coarser cells, 2^L cells wide at
// level L, and files the id at the first level where its block spans at
// most two level cells each way: at level 0 in each of its (at most four)
// cells, above it once, in the level cell holding the block's lower-left
// corner. So a move costs the same whatever the size of a box, and memory
// follows the number of ids, not the area they cover. A query looks at each
// level that holds something, in the level cells whose ids can reach its
// block (at level 0 its own cells; above, one more down and left). When
// those are many, it looks only at the cells a level holds there: each
// level keeps its cells by blocks of 16 x 16 and a folded map of both.
//
// Level cells are hashed, so the world has no edges; a cell that empties
// stays as an empty entry and is reused when something enters it again,
// until emptied cells make up half its level: then they are swept out.
//
// Each cell holds two lists, in one slot: `filed`, the ids whose blocks the
// grid keeps itself (insert, refile, remove, query), and `placed`, the ids
// whose blocks the caller keeps (place, queryPlaced). The collision manager
// keeps its frame-start view in the first and push-out's view of current
// positions in the second: a still object is then in one slot for both.
// ---------------------------------------------------------------------------
#pragma once

#include "Collision/AABB.h"
#include "Collision/CellTable.h"
#include "Types/IdTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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

// A cell's two lists in 24 bytes: the filed ids, then the placed ones, in
// the cell itself while there are at most four in all, else on the heap.
// Most cells hold one object, filed and placed. Order within a list is not
// kept (the grid orders what it finds itself).
class CellIds {
public:
    CellIds() noexcept {}
    CellIds(const CellIds& other) { copyFrom(other); }
    CellIds(CellIds&& other) noexcept { takeFrom(other); }
    CellIds& operator=(const CellIds& other)
    {
        if (this != &other) {
            CellIds copy(other);
            release();
            takeFrom(copy);
        }
        return *this;
    }
    CellIds& operator=(CellIds&& other) noexcept
    {
        if (this != &other) {
            release();
            takeFrom(other);
        }
        return *this;
    }
    ~CellIds() { release(); }

    bool empty() const { return total() == 0; }
    const uint32_t* filedBegin() const { return data(); }
    const uint32_t* filedEnd() const { return data() + m_Filed; }
    const uint32_t* placedBegin() const { return data() + m_Filed; }
    const uint32_t* placedEnd() const { return data() + total(); }
    uint32_t filedCount() const { return m_Filed; }
    uint32_t placedCount() const { return m_Placed; }
    bool onHeap() const { return total() > kInline; }
    std::size_t heapBytes() const { return onHeap() ? m_Heap.capacity * sizeof(uint32_t) : 0; }

    // May throw std::bad_alloc, leaving the lists as they were.
    void addFiled(uint32_t id) { insertAt(m_Filed, id, m_Filed); }
    void addPlaced(uint32_t id) { insertAt(total(), id, m_Placed); }
    // Whether the id was there. Never allocates.
    bool removeFiled(uint32_t id) noexcept { return removeFrom(0, m_Filed, id, m_Filed); }
    bool removePlaced(uint32_t id) noexcept { return removeFrom(m_Filed, m_Placed, id, m_Placed); }
    void clearFiled() noexcept
    {
        if (m_Filed == 0)
            return;
        if (!onHeap()) {
            std::memmove(m_Inline, m_Inline + m_Filed, m_Placed * sizeof(uint32_t));
        } else if (m_Placed > kInline) {
            std::memmove(m_Heap.ids, m_Heap.ids + m_Filed, m_Placed * sizeof(uint32_t));
        } else {
            uint32_t* block = m_Heap.ids;
            std::memcpy(m_Inline, block + m_Filed, m_Placed * sizeof(uint32_t));
            delete[] block;
        }
        m_Filed = 0;
    }

private:
    static constexpr uint32_t kInline = 4;

    uint32_t total() const { return m_Filed + m_Placed; }
    const uint32_t* data() const { return onHeap() ? m_Heap.ids : m_Inline; }

    void insertAt(uint32_t at, uint32_t id, uint32_t& counter)
    {
        const uint32_t count = total();
        if (count < kInline) {
            std::memmove(m_Inline + at + 1, m_Inline + at, (count - at) * sizeof(uint32_t));
            m_Inline[at] = id;
        } else if (count == kInline || count == m_Heap.capacity) {
            const uint32_t capacity = count == kInline ? 2 * kInline : 2 * count;
            uint32_t* block = new uint32_t[capacity];
            const uint32_t* from = count == kInline ? m_Inline : m_Heap.ids;
            std::memcpy(block, from, at * sizeof(uint32_t));
            block[at] = id;
            std::memcpy(block + at + 1, from + at, (count - at) * sizeof(uint32_t));
            if (count > kInline)
                delete[] m_Heap.ids;
            m_Heap.ids = block;
            m_Heap.capacity = capacity;
        } else {
            std::memmove(m_Heap.ids + at + 1, m_Heap.ids + at, (count - at) * sizeof(uint32_t));
            m_Heap.ids[at] = id;
        }
        ++counter;
    }

    bool removeFrom(uint32_t first, uint32_t n, uint32_t id, uint32_t& counter) noexcept
    {
        const uint32_t count = total();
        const uint32_t* ids = data();
        uint32_t at = first;
        while (at < first + n && ids[at] != id)
            ++at;
        if (at == first + n)
            return false;
        if (count == kInline + 1) {
            // Back into the cell.
            uint32_t* block = m_Heap.ids;
            std::memcpy(m_Inline, block, at * sizeof(uint32_t));
            std::memcpy(m_Inline + at, block + at + 1, (count - at - 1) * sizeof(uint32_t));
            delete[] block;
        } else {
            uint32_t* values = count > kInline ? m_Heap.ids : m_Inline;
            std::memmove(values + at, values + at + 1, (count - at - 1) * sizeof(uint32_t));
        }
        --counter;
        return true;
    }

    void copyFrom(const CellIds& other)
    {
        if (other.onHeap()) {
            m_Heap.ids = new uint32_t[other.m_Heap.capacity];
            m_Heap.capacity = other.m_Heap.capacity;
            std::memcpy(m_Heap.ids, other.m_Heap.ids, other.total() * sizeof(uint32_t));
        } else {
            std::memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
        }
        m_Filed = other.m_Filed;
        m_Placed = other.m_Placed;
    }
    void takeFrom(CellIds& other) noexcept
    {
        std::memcpy(m_Inline, other.m_Inline, sizeof(m_Inline)); // the inline ids, or the heap block
        m_Filed = other.m_Filed;
        m_Placed = other.m_Placed;
        other.m_Filed = other.m_Placed = 0;
    }
    void release() noexcept
    {
        if (onHeap())
            delete[] m_Heap.ids;
        m_Filed = m_Placed = 0;
    }

    uint32_t m_Filed = 0;
    uint32_t m_Placed = 0;
    union {
        uint32_t m_Inline[kInline] = {};
        struct {
            uint32_t* ids;
            uint32_t capacity;
        } m_Heap;
    };
};
static_assert(sizeof(CellIds) == 24, "a cell slot is 32 bytes with its key");

class SpatialGrid {
public:
    explicit SpatialGrid(float cellSize = 12.0f) : m_CellSize(cellSize) {}

    CellRange cellRange(const AABB& bounds) const;

    // Files the id under the block of cells its bounds cover (taking it out
    // of where it was filed before).
    void insert(uint32_t id, const AABB& bounds) { insertRange(id, cellRange(bounds)); }
    void insertRange(uint32_t id, const CellRange& range);
    // Takes every given id out of the grid; unknown ids are skipped.
    void removeIds(const std::vector<uint32_t>& ids);
    void remove(uint32_t id);
    // remove(id) then insertRange(id, range), with fewer lookups when the
    // id stays in its level cell. With `keepOrder` false an id whose block
    // is unchanged keeps its place among the ids filed before it.
    void refile(uint32_t id, const CellRange& range, bool keepOrder);
    // The filed ids whose blocks share a cell with the range (or the
    // bounds' block), each once, in order of first appearance as if each id
    // were listed in every cell of its block in the order they were filed:
    // by the first shared cell (rows ascending, then columns), then by when
    // they were filed. Appends to `out`.
    void query(const AABB& bounds, std::vector<uint32_t>& out) const { queryRange(cellRange(bounds), out); }
    void queryRange(const CellRange& range, std::vector<uint32_t>& out) const;
    std::vector<uint32_t> queryRange(const CellRange& range) const
    {
        std::vector<uint32_t> out;
        queryRange(range, out);
        return out;
    }

    // The placed ids, for a caller that keeps each id's block itself (they
    // are apart from the filed ones: an id may be in both). place() puts
    // the id under `to`, out of `from` (empty when it was not placed).
    // queryPlaced() appends, each once and in no set order, every placed id
    // whose block shares a cell with the range, and some placed near it:
    // the caller tests what it finds.
    void place(uint32_t id, const CellRange& from, const CellRange& to);
    void queryPlaced(const CellRange& range, std::vector<uint32_t>& out) const;
    // The cell holding a coordinate, clamped far inside int32.
    int32_t cellIndex(double coordinate) const;
    std::vector<uint32_t> query(const AABB& bounds) const
    {
        std::vector<uint32_t> out;
        query(bounds, out);
        return out;
    }
    bool contains(uint32_t id) const { return m_ObjectCells.contains(id); }
    // The block the id is filed under; null when it is not filed.
    const CellRange* cellsOf(uint32_t id) const
    {
        const Filing* filing = m_ObjectCells.find(id);
        return filing ? &filing->range : nullptr;
    }
    // Forgets every filed id; the placed ones stay.
    void clearFiled();
    void clear();

    // The level an id with this block is kept at, and its level cell (the
    // block's lower-left corner there).
    static int levelOf(const CellRange& range);
    static CellKey levelCell(const CellRange& range, int level) { return {range.x0 >> level, range.y0 >> level}; }
    // Level cells in use over all levels, and the bytes the levels' tables
    // and their lists take (the id table aside).
    std::size_t cellCount() const;
    // Ids in the cells, filed and placed.
    std::size_t idsKept() const;
    std::size_t tableBytes() const;

    struct Filing {
        CellRange range;
        uint64_t sequence = 0; // when it was filed: later is larger
    };

    float m_CellSize;
    // Each filed id's block.
    types::IdTable<Filing> m_ObjectCells;

private:
    // Level L holds blocks spanning at most two cells of 2^L cells each way;
    // cell coordinates stay within +-2^30, so 32 levels hold every block.
    static constexpr int kLevels = 32;
    // Emptied cells are swept out once there are more than this many and
    // they make up half the level: a level walked whole by a wide query
    // stays the size of what it holds.
    static constexpr std::size_t kSweepAbove = 16;

    using Cells = CellTable<CellKey, CellIds, CellKeyHash>;
    // The cells of a level that lie in one block (each once).
    struct BlockCells {
        std::vector<CellKey> keys;
        bool empty() const { return keys.empty(); }
    };
    using Blocks = CellTable<CellKey, BlockCells, CellKeyHash>;
    using Folded = std::array<uint64_t, 64>;
    static constexpr int kBlockShift = 4;
    struct Level {
        Cells cells;
        std::size_t filed = 0;   // filed ids in this level's cells (counted per cell)
        std::size_t placed = 0;  // placed ids in this level's cells (counted per cell)
        std::size_t emptied = 0; // cells emptied since the last sweep (an upper bound)
        // The level's cells folded onto 64 x 64: bit (x & 63) of row
        // (y & 63) is set when some cell with those low bits may be in the
        // table (set on entry, redrawn by a sweep). A query then skips the
        // cells it covers that are surely absent without hashing them.
        Folded occupied{};
        // The level's cells by blocks of 16 x 16 of them, and the blocks
        // folded the same way: a query too wide to look at its cells one by
        // one looks at its blocks, and meets only the cells near it, where
        // walking the whole level would meet every cell the level holds.
        Blocks blocks;
        Folded occupiedBlocks{};
    };

    enum class Layer { Filed, Placed };
    // Calls visit(key) for each cell an id with this block is kept in at
    // its level.
    template <typename Visit>
    static void forEachHome(const CellRange& range, int level, Visit&& visit);
    // Whether two blocks are kept in the same cells.
    static bool sameHomes(const CellRange& a, const CellRange& b);
    void keep(Layer layer, uint32_t id, const CellRange& range);
    void letGo(Layer layer, uint32_t id, const CellRange& range);
    void emptiedOne(Level& level);
    // Sweeps the level's emptied cells out and redraws its occupancy.
    static void sweep(Level& level);
    // Notes a cell new to the level in its block and the folded maps.
    static void noteCell(Level& level, const CellKey& key);
    static void mark(Folded& folded, const CellKey& key)
    {
        folded[static_cast<uint32_t>(key.y) & 63] |= uint64_t{1} << (static_cast<uint32_t>(key.x) & 63);
    }
    // Calls visit(x, y) for each cell of the range whose bit is set in the
    // folded map (in no set order).
    template <typename Visit>
    static void forEachMarked(const Folded& folded, const CellRange& range, Visit&& visit);
    // Calls visit(ids of a cell) for every cell of the level whose ids can
    // share a cell with the range.
    template <typename Visit>
    void forEachCellNear(const Level& level, int index, const CellRange& range, Visit&& visit) const;

    std::array<Level, kLevels> m_Levels;
    // Bit L set: level L holds filed (placed) ids.
    uint32_t m_FiledLevels = 0;
    uint32_t m_PlacedLevels = 0;
    uint64_t m_Sequence = 0;
    // The first shared cell and filing time of each id found, for ordering.
    struct Found {
        int32_t y, x;
        uint64_t sequence;
        uint32_t id;
    };
    mutable std::vector<Found> m_Found;
};

} // namespace velmora::collision
