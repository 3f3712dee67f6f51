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
// follows the number of ids, not the area they cover. A level keeps its
// cells by pages of 4 x 4 (PageIds): an id is an entry in each page it has
// a home cell in, with the mask of those cells. A query looks at each level
// that holds something, in the pages holding cells whose ids can reach its
// block (at level 0 its own cells; above, one more down and left), and
// tests the masks. When those pages are many, it looks only at the pages a
// level holds there: each level keeps its pages by blocks of 4 x 4 and a
// folded map of both.
//
// Pages are hashed, so the world has no edges; a page that empties stays
// as an empty entry and is reused when something enters it again, until
// emptied pages make up half its level: then they are swept out.
//
// Each page holds two lists, in one slot: `filed`, the ids whose blocks the
// grid keeps itself (insert, refile, remove, query), and `placed`, the ids
// whose blocks the caller keeps (place, queryPlaced). The collision manager
// keeps its frame-start view in the first and push-out's view of current
// positions in the second: a still object is then in one slot for both.
// ---------------------------------------------------------------------------
#pragma once

#include "Collision/AABB.h"
#include "Collision/CellTable.h"
#include "Types/IdTable.h"

#include <algorithm>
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

// The cells of a level are kept by pages of 4 x 4; a page keeps every id
// that has a home in one of its cells, once, with the mask of those cells
// (bit 4 * (y & 3) + (x & 3)). Most cells hold one object or none, and
// most objects fit in one page: an id then costs one entry (6 bytes) per
// list, where one slot per cell cost 32 bytes or more per cell, used or
// not. A query tests the masks, and reads no id whose cells it does not
// share.
constexpr int kPageShift = 2;
inline CellKey pageOf(const CellKey& cell) { return {cell.x >> kPageShift, cell.y >> kPageShift}; }
// The cells of the range that lie in the page, as a mask.
inline uint16_t pageMask(const CellRange& range, const CellKey& page)
{
    const int32_t left = page.x * (1 << kPageShift), bottom = page.y * (1 << kPageShift);
    const int32_t x0 = std::max(range.x0, left) - left, x1 = std::min(range.x1, left + 3) - left;
    const int32_t y0 = std::max(range.y0, bottom) - bottom, y1 = std::min(range.y1, bottom + 3) - bottom;
    if (x1 < x0 || y1 < y0)
        return 0;
    const uint32_t row = ((1u << (x1 - x0 + 1)) - 1) << x0;
    uint32_t mask = 0;
    for (int32_t y = y0; y <= y1; ++y)
        mask |= row << (4 * y);
    return static_cast<uint16_t>(mask);
}

// A page's two lists in 24 bytes: the filed entries, then the placed ones,
// in the page itself while there are at most two in all (a lone object,
// filed and placed), else on the heap: the ids, then their masks. Order
// within a list is not kept (the grid orders what it finds itself).
class PageIds {
public:
    PageIds() noexcept : m_Placed(0), m_OnHeap(0) {}
    PageIds(const PageIds& other) : m_Placed(0), m_OnHeap(0) { copyFrom(other); }
    PageIds(PageIds&& other) noexcept : m_Placed(0), m_OnHeap(0) { takeFrom(other); }
    PageIds& operator=(const PageIds& other)
    {
        if (this != &other) {
            PageIds copy(other);
            release();
            takeFrom(copy);
        }
        return *this;
    }
    PageIds& operator=(PageIds&& other) noexcept
    {
        if (this != &other) {
            release();
            takeFrom(other);
        }
        return *this;
    }
    ~PageIds() { release(); }

    bool empty() const { return total() == 0; }
    uint32_t filedCount() const { return m_Filed; }
    uint32_t placedCount() const { return m_Placed; }
    bool onHeap() const { return m_OnHeap; }
    std::size_t heapBytes() const { return onHeap() ? blockWords(m_Heap.capacity) * sizeof(uint32_t) : 0; }

    // Calls visit(id) for each filed (placed) id with a cell in `mask`.
    template <typename Visit>
    void forEachFiled(uint16_t mask, Visit&& visit) const { forEachIn(0, m_Filed, mask, visit); }
    template <typename Visit>
    void forEachPlaced(uint16_t mask, Visit&& visit) const { forEachIn(m_Filed, total(), mask, visit); }

    // May throw std::bad_alloc, leaving the lists as they were.
    void addFiled(uint32_t id, uint16_t mask)
    {
        reserveOne();
        uint32_t* ids = idData();
        uint16_t* masks = maskData();
        // The first placed entry goes to the end, the new one takes its place.
        ids[total()] = ids[m_Filed];
        masks[total()] = masks[m_Filed];
        ids[m_Filed] = id;
        masks[m_Filed] = mask;
        ++m_Filed;
    }
    void addPlaced(uint32_t id, uint16_t mask)
    {
        reserveOne();
        idData()[total()] = id;
        maskData()[total()] = mask;
        ++m_Placed;
    }
    // Whether the id was there. Never allocates.
    bool removeFiled(uint32_t id) noexcept
    {
        const uint32_t at = find(0, m_Filed, id);
        if (at == m_Filed)
            return false;
        // The last filed entry fills the hole, the last placed one its place.
        moveEntry(m_Filed - 1, at);
        moveEntry(total() - 1, m_Filed - 1);
        --m_Filed;
        shrinkIfSmall();
        return true;
    }
    bool removePlaced(uint32_t id) noexcept
    {
        const uint32_t at = find(m_Filed, total(), id);
        if (at == total())
            return false;
        moveEntry(total() - 1, at);
        --m_Placed;
        shrinkIfSmall();
        return true;
    }
    void clearFiled() noexcept
    {
        for (uint32_t i = 0; i < m_Placed; ++i)
            moveEntry(m_Filed + i, i);
        m_Filed = 0;
        shrinkIfSmall();
    }

private:
    static constexpr uint32_t kInline = 2;
    // A heap block of `capacity` ids and as many masks, in whole words.
    static std::size_t blockWords(uint32_t capacity) { return capacity + (capacity + 1) / 2; }

    uint32_t total() const { return m_Filed + m_Placed; }
    uint32_t* idData() { return onHeap() ? m_Heap.block : m_Inline.ids; }
    const uint32_t* idData() const { return onHeap() ? m_Heap.block : m_Inline.ids; }
    uint16_t* maskData()
    {
        return onHeap() ? reinterpret_cast<uint16_t*>(m_Heap.block + m_Heap.capacity) : m_Inline.masks;
    }
    const uint16_t* maskData() const { return const_cast<PageIds*>(this)->maskData(); }

    template <typename Visit>
    void forEachIn(uint32_t first, uint32_t last, uint16_t mask, Visit& visit) const
    {
        const uint32_t* ids = idData();
        const uint16_t* masks = maskData();
        for (uint32_t i = first; i < last; ++i)
            if (masks[i] & mask)
                visit(ids[i]);
    }
    uint32_t find(uint32_t first, uint32_t last, uint32_t id) const
    {
        const uint32_t* ids = idData();
        while (first < last && ids[first] != id)
            ++first;
        return first;
    }
    void moveEntry(uint32_t from, uint32_t to) noexcept
    {
        idData()[to] = idData()[from];
        maskData()[to] = maskData()[from];
    }
    void reserveOne()
    {
        const uint32_t count = total();
        const uint32_t capacity = onHeap() ? m_Heap.capacity : kInline;
        if (count < capacity)
            return;
        const uint32_t grown = capacity + capacity / 2;
        uint32_t* block = new uint32_t[blockWords(grown)];
        std::memcpy(block, idData(), count * sizeof(uint32_t));
        std::memcpy(reinterpret_cast<uint16_t*>(block + grown), maskData(), count * sizeof(uint16_t));
        if (onHeap())
            delete[] m_Heap.block;
        m_Heap.block = block;
        m_Heap.capacity = grown;
        m_OnHeap = true;
    }
    // Back into the page once the entries fit there again.
    void shrinkIfSmall() noexcept
    {
        if (!onHeap() || total() > kInline)
            return;
        uint32_t* block = m_Heap.block;
        const uint16_t* masks = reinterpret_cast<const uint16_t*>(block + m_Heap.capacity);
        Inline small{};
        std::memcpy(small.ids, block, total() * sizeof(uint32_t));
        std::memcpy(small.masks, masks, total() * sizeof(uint16_t));
        delete[] block;
        m_Inline = small;
        m_OnHeap = false;
    }

    void copyFrom(const PageIds& other)
    {
        if (other.onHeap()) {
            m_Heap.block = new uint32_t[blockWords(other.m_Heap.capacity)];
            m_Heap.capacity = other.m_Heap.capacity;
            std::memcpy(m_Heap.block, other.m_Heap.block, blockWords(other.m_Heap.capacity) * sizeof(uint32_t));
        } else {
            m_Inline = other.m_Inline;
        }
        m_OnHeap = other.m_OnHeap;
        m_Filed = other.m_Filed;
        m_Placed = other.m_Placed;
    }
    void takeFrom(PageIds& other) noexcept
    {
        if (other.onHeap())
            m_Heap = other.m_Heap;
        else
            m_Inline = other.m_Inline;
        m_OnHeap = other.m_OnHeap;
        m_Filed = other.m_Filed;
        m_Placed = other.m_Placed;
        other.m_OnHeap = false;
        other.m_Filed = other.m_Placed = 0;
    }
    void release() noexcept
    {
        if (onHeap())
            delete[] m_Heap.block;
        m_OnHeap = false;
        m_Filed = m_Placed = 0;
    }

    struct Inline {
        uint32_t ids[kInline];
        uint16_t masks[kInline];
    };
    struct Heap {
        uint32_t* block;
        uint32_t capacity;
    };
    uint32_t m_Filed = 0;
    uint32_t m_Placed : 31;
    uint32_t m_OnHeap : 1;
    union {
        Inline m_Inline = {};
        Heap m_Heap;
    };
};
static_assert(sizeof(PageIds) == 24, "a page slot is 32 bytes with its key");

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
    // Pages in use over all levels, and the bytes the levels' tables and
    // their lists take (the id table aside).
    std::size_t pageCount() const;
    // Entries in the pages, filed and placed (an id counts once per page).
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

    using Pages = CellTable<CellKey, PageIds, CellKeyHash>;
    // The pages of a level that lie in one block of 4 x 4 pages (each once).
    struct BlockPages {
        std::vector<CellKey> keys;
        bool empty() const { return keys.empty(); }
    };
    using Blocks = CellTable<CellKey, BlockPages, CellKeyHash>;
    using Folded = std::array<uint64_t, 64>;
    static constexpr int kBlockShift = 2;
    struct Level {
        Pages pages;
        std::size_t filed = 0;   // filed entries in this level's pages
        std::size_t placed = 0;  // placed entries in this level's pages
        std::size_t emptied = 0; // pages emptied since the last sweep (an upper bound)
        // The level's pages folded onto 64 x 64: bit (x & 63) of row
        // (y & 63) is set when some page with those low bits may be in the
        // table (set on entry, redrawn by a sweep). A query then skips the
        // pages it covers that are surely absent without hashing them.
        Folded occupied{};
        // The level's pages by blocks of 4 x 4 of them, and the blocks
        // folded the same way: a query too wide to look at its pages one by
        // one looks at its blocks, and meets only the pages near it, where
        // walking the whole level would meet every page the level holds.
        Blocks blocks;
        Folded occupiedBlocks{};
    };

    enum class Layer { Filed, Placed };
    // Calls visit(page, mask) for each page an id with this block is kept
    // in at its level, with the mask of its home cells there.
    template <typename Visit>
    static void forEachHomePage(const CellRange& range, int level, Visit&& visit);
    // Whether two blocks are kept in the same cells.
    static bool sameHomes(const CellRange& a, const CellRange& b);
    void keep(Layer layer, uint32_t id, const CellRange& range);
    void letGo(Layer layer, uint32_t id, const CellRange& range);
    void emptiedOne(Level& level);
    // Sweeps the level's emptied pages out and redraws its occupancy.
    static void sweep(Level& level);
    // Notes a page new to the level in its block and the folded maps.
    static void notePage(Level& level, const CellKey& key);
    static void mark(Folded& folded, const CellKey& key)
    {
        folded[static_cast<uint32_t>(key.y) & 63] |= uint64_t{1} << (static_cast<uint32_t>(key.x) & 63);
    }
    // Calls visit(x, y) for each cell of the range whose bit is set in the
    // folded map (in no set order).
    template <typename Visit>
    static void forEachMarked(const Folded& folded, const CellRange& range, Visit&& visit);
    // Calls visit(page, mask) for every page of the level whose ids can
    // share a cell with the range, with the mask of the cells there whose
    // ids can.
    template <typename Visit>
    void forEachPageNear(const Level& level, int index, const CellRange& range, Visit&& visit) const;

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
