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
#include "Collision/CellRange.h"
#include "Collision/CellTable.h"
#include "Collision/PageIds.h"
#include "Types/IdTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::collision {

class SpatialGrid {
public:
    explicit SpatialGrid(float cellSize = 12.0f) : m_CellSize(cellSize) {}
    SpatialGrid(const SpatialGrid&) = delete;
    SpatialGrid& operator=(const SpatialGrid&) = delete;
    ~SpatialGrid() { clear(); }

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
    // Moves every page's block into fresh slabs, packed, leaving the freed
    // blocks behind.
    void packPageSlabs() noexcept;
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
    // The slabs holding the blocks of pages whose lists outgrow them.
    PageSlabs m_PageSlabs;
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
