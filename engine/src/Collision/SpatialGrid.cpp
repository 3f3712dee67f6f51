// ---------------------------------------------------------------------------
// Velmora :: Collision :: SpatialGrid (implementation)
// ---------------------------------------------------------------------------
#include "SpatialGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::collision {

int32_t SpatialGrid::cellIndex(double coordinate) const
{
    // Cell coordinates stay far inside int32 so that range arithmetic cannot
    // overflow, whatever the box (infinite extents clamp to the limit).
    constexpr double kCellLimit = 1 << 30;
    return static_cast<int32_t>(std::clamp(std::floor(coordinate), -kCellLimit, kCellLimit));
}

CellRange SpatialGrid::cellRange(const AABB& bounds) const
{
    const float left = bounds.pos.x - bounds.width;
    const float right = bounds.pos.x + bounds.width;
    const float bottom = bounds.pos.y - bounds.height;
    const float top = bounds.pos.y + bounds.height;
    if (std::isnan(left) || std::isnan(right) || std::isnan(bottom) || std::isnan(top))
        return {};
    return {cellIndex(left / m_CellSize), cellIndex(right / m_CellSize), cellIndex(bottom / m_CellSize),
            cellIndex(top / m_CellSize)};
}

int SpatialGrid::levelOf(const CellRange& range)
{
    // In 64 bits: a block may span the whole clamped world, 2^31 cells.
    const auto span = [](int32_t from, int32_t to, int level) {
        return static_cast<int64_t>(to >> level) - static_cast<int64_t>(from >> level);
    };
    int level = 0;
    while (span(range.x0, range.x1, level) > 1 || span(range.y0, range.y1, level) > 1)
        ++level;
    return level;
}

// --- where an id is kept -----------------------------------------------------

template <typename Visit>
void SpatialGrid::forEachHomePage(const CellRange& range, int level, Visit&& visit)
{
    if (level == 0) {
        // At most 2 x 2 cells: kept in each, so that a query looks only at
        // its own cells at this level, the one most queries find things in.
        // They lie in one page, or in two or four side by side.
        const CellKey first = pageOf({range.x0, range.y0}), last = pageOf({range.x1, range.y1});
        for (int32_t y = first.y; y <= last.y; ++y)
            for (int32_t x = first.x; x <= last.x; ++x)
                visit(CellKey{x, y}, pageMask(range, CellKey{x, y}));
    } else {
        const CellKey home = levelCell(range, level);
        visit(pageOf(home), pageMask(CellRange{home.x, home.x, home.y, home.y}, pageOf(home)));
    }
}

bool SpatialGrid::sameHomes(const CellRange& a, const CellRange& b)
{
    if (a.empty() || b.empty())
        return a.empty() && b.empty();
    const int level = levelOf(a);
    if (level != levelOf(b))
        return false;
    return level == 0 ? a == b : levelCell(a, level) == levelCell(b, level);
}

void SpatialGrid::keep(Layer layer, uint32_t id, const CellRange& range)
{
    if (range.empty())
        return;
    const int index = levelOf(range);
    Level& level = m_Levels[static_cast<std::size_t>(index)];
    std::size_t& count = layer == Layer::Filed ? level.filed : level.placed;
    // Marked first: should a page run out of memory, the entries made
    // before it are still looked at.
    (layer == Layer::Filed ? m_FiledLevels : m_PlacedLevels) |= 1u << index;
    forEachHomePage(range, index, [&](CellKey key, uint16_t mask) {
        if (level.pages.find(key) == level.pages.end())
            notePage(level, key);
        PageIds& ids = level.pages[key];
        if (layer == Layer::Filed)
            ids.addFiled(id, mask, m_PageSlabs);
        else
            ids.addPlaced(id, mask, m_PageSlabs);
        ++count;
    });
    if (m_PageSlabs.wasteful())
        packPageSlabs();
}

void SpatialGrid::letGo(Layer layer, uint32_t id, const CellRange& range)
{
    if (range.empty())
        return;
    const int index = levelOf(range);
    Level& level = m_Levels[static_cast<std::size_t>(index)];
    std::size_t& count = layer == Layer::Filed ? level.filed : level.placed;
    forEachHomePage(range, index, [&](CellKey key, uint16_t) {
        const auto page = level.pages.find(key);
        if (page == level.pages.end())
            return;
        if (!(layer == Layer::Filed ? page->second.removeFiled(id, m_PageSlabs)
                                    : page->second.removePlaced(id, m_PageSlabs)))
            return;
        --count;
        if (page->second.empty())
            emptiedOne(level);
    });
    if (count == 0)
        (layer == Layer::Filed ? m_FiledLevels : m_PlacedLevels) &= ~(1u << index);
    if (m_PageSlabs.wasteful())
        packPageSlabs();
}

void SpatialGrid::notePage(Level& level, const CellKey& key)
{
    const CellKey block{key.x >> kBlockShift, key.y >> kBlockShift};
    std::vector<CellKey>& keys = level.blocks[block].keys;
    // A page noted before an allocation failed kept it out of the level.
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
    mark(level.occupied, key);
    mark(level.occupiedBlocks, block);
}

// --- filed ids ----------------------------------------------------------------

void SpatialGrid::insertRange(uint32_t id, const CellRange& range)
{
    if (const Filing* filing = m_ObjectCells.find(id))
        letGo(Layer::Filed, id, filing->range);
    keep(Layer::Filed, id, range);
    m_ObjectCells.set(id, Filing{range, ++m_Sequence});
}

void SpatialGrid::remove(uint32_t id)
{
    const Filing* filing = m_ObjectCells.find(id);
    if (!filing)
        return;
    const CellRange range = filing->range;
    m_ObjectCells.erase(id);
    letGo(Layer::Filed, id, range);
}

void SpatialGrid::removeIds(const std::vector<uint32_t>& ids)
{
    for (uint32_t id : ids)
        remove(id);
}

void SpatialGrid::refile(uint32_t id, const CellRange& range, bool keepOrder)
{
    Filing* filing = m_ObjectCells.find(id);
    if (!filing) {
        insertRange(id, range);
        return;
    }
    if (!sameHomes(filing->range, range)) {
        letGo(Layer::Filed, id, filing->range);
        keep(Layer::Filed, id, range);
    }
    if (keepOrder || !(filing->range == range))
        filing->sequence = ++m_Sequence;
    filing->range = range;
}

// --- placed ids ---------------------------------------------------------------

void SpatialGrid::place(uint32_t id, const CellRange& from, const CellRange& to)
{
    if (sameHomes(from, to))
        return;
    letGo(Layer::Placed, id, from);
    keep(Layer::Placed, id, to);
}

// --- queries ------------------------------------------------------------------

template <typename Visit>
void SpatialGrid::forEachMarked(const Folded& folded, const CellRange& range, Visit&& visit)
{
    const int64_t width = static_cast<int64_t>(range.x1) - range.x0 + 1;
    const uint32_t shift = static_cast<uint32_t>(range.x0) & 63;
    // The range's columns on the fold, when it is narrower than the fold.
    uint64_t columns = ~uint64_t{0};
    if (width < 64) {
        const uint64_t span = (uint64_t{1} << width) - 1;
        columns = (span << shift) | (span >> ((64 - shift) & 63));
    }
    for (int64_t y = range.y0; y <= range.y1; ++y) {
        for (uint64_t row = folded[static_cast<uint32_t>(y) & 63] & columns; row != 0; row &= row - 1) {
            const uint32_t bit = static_cast<uint32_t>(__builtin_ctzll(row));
            for (int64_t x = int64_t{range.x0} + ((bit - shift) & 63); x <= range.x1; x += 64)
                visit(static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
    }
}

template <typename Visit>
void SpatialGrid::forEachPageNear(const Level& level, int index, const CellRange& range, Visit&& visit) const
{
    // Above level 0 an id kept in level cell (x, y) reaches into
    // (x + 1, y + 1) at most.
    const int32_t reach = index == 0 ? 0 : 1;
    const CellRange near{(range.x0 >> index) - reach, range.x1 >> index, (range.y0 >> index) - reach,
                         range.y1 >> index};
    const CellRange nearPages{near.x0 >> kPageShift, near.x1 >> kPageShift, near.y0 >> kPageShift,
                              near.y1 >> kPageShift};
    const auto visitPage = [&](const CellKey& key) {
        const auto page = level.pages.find(key);
        if (page != level.pages.end())
            visit(page->second, pageMask(near, key));
    };
    // Testing a page against a folded map costs a bit, looking it up a hash
    // and a probe, walking the level a pass over all its slots. The pages
    // are looked at one by one while there are no more of them than slots,
    // else their blocks while there are no more of those than block slots.
    const CellRange nearBlocks{nearPages.x0 >> kBlockShift, nearPages.x1 >> kBlockShift,
                               nearPages.y0 >> kBlockShift, nearPages.y1 >> kBlockShift};
    if (nearPages.count() <= level.pages.capacity()) {
        forEachMarked(level.occupied, nearPages, [&](int32_t x, int32_t y) { visitPage(CellKey{x, y}); });
    } else if (nearBlocks.count() <= level.blocks.capacity()) {
        forEachMarked(level.occupiedBlocks, nearBlocks, [&](int32_t x, int32_t y) {
            const auto block = level.blocks.find(CellKey{x, y});
            if (block == level.blocks.end())
                return;
            for (const CellKey& key : block->second.keys)
                if (nearPages.contains(key))
                    visitPage(key);
        });
    } else {
        // A range wider than the level holds: walk the level's pages instead.
        for (const auto& page : level.pages)
            if (nearPages.contains(page.first))
                visit(page.second, pageMask(near, page.first));
    }
}

void SpatialGrid::queryRange(const CellRange& range, std::vector<uint32_t>& out) const
{
    if (range.empty())
        return;
    m_Found.clear();
    for (uint32_t levels = m_FiledLevels; levels != 0; levels &= levels - 1) {
        const int index = __builtin_ctz(levels);
        const Level& level = m_Levels[static_cast<std::size_t>(index)];
        forEachPageNear(level, index, range, [&](const PageIds& ids, uint16_t mask) {
            ids.forEachFiled(mask, [&](uint32_t id) {
                const Filing& filing = *m_ObjectCells.find(id);
                if (filing.range.intersects(range))
                    m_Found.push_back(Found{std::max(range.y0, filing.range.y0), std::max(range.x0, filing.range.x0),
                                            filing.sequence, id});
            });
        });
    }
    std::sort(m_Found.begin(), m_Found.end(), [](const Found& a, const Found& b) {
        if (a.y != b.y)
            return a.y < b.y;
        if (a.x != b.x)
            return a.x < b.x;
        return a.sequence < b.sequence;
    });
    // An id found in several of its level-0 pages comes out once (its
    // entries are equal, so side by side).
    for (std::size_t i = 0; i < m_Found.size(); ++i)
        if (i == 0 || m_Found[i].id != m_Found[i - 1].id)
            out.push_back(m_Found[i].id);
}

void SpatialGrid::queryPlaced(const CellRange& range, std::vector<uint32_t>& out) const
{
    if (range.empty())
        return;
    const std::size_t first = out.size();
    std::size_t pagesAtLevel0 = 0;
    for (uint32_t levels = m_PlacedLevels; levels != 0; levels &= levels - 1) {
        const int index = __builtin_ctz(levels);
        const Level& level = m_Levels[static_cast<std::size_t>(index)];
        forEachPageNear(level, index, range, [&](const PageIds& ids, uint16_t mask) {
            pagesAtLevel0 += index == 0 ? 1 : 0;
            ids.forEachPlaced(mask, [&](uint32_t id) { out.push_back(id); });
        });
    }
    // An id kept in several level-0 pages may have been met more than once.
    if (pagesAtLevel0 > 1) {
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()), out.end());
    }
}

// --- upkeep -------------------------------------------------------------------

void SpatialGrid::emptiedOne(Level& level)
{
    // Sweeping costs a pass over the level, paid for by the removals that
    // emptied half of it.
    if (++level.emptied > kSweepAbove && level.emptied * 2 > level.pages.size())
        sweep(level);
}

void SpatialGrid::sweep(Level& level)
{
    level.pages.dropEmpty();
    level.emptied = 0;
    // Redrawn aside: should that run out of memory, the blocks and maps
    // kept so far still cover every page left (and some swept out).
    Level redrawn;
    for (const auto& page : level.pages)
        notePage(redrawn, page.first);
    level.blocks = std::move(redrawn.blocks);
    level.occupied = redrawn.occupied;
    level.occupiedBlocks = redrawn.occupiedBlocks;
}

void SpatialGrid::packPageSlabs() noexcept
{
    // Copied first, then pointed at: when memory runs out midway, the
    // pages keep their blocks and the copies go with the new slabs.
    PageSlabs packed;
    std::vector<uint32_t*> copies;
    const auto forEachSlabBlock = [&](auto&& visit) {
        for (Level& level : m_Levels)
            for (auto& page : level.pages) {
                int sizeClass = 0;
                if (uint32_t* block = page.second.slabBlock(sizeClass))
                    visit(page.second, block, sizeClass);
            }
    };
    try {
        forEachSlabBlock([&](PageIds&, uint32_t* block, int sizeClass) {
            uint32_t* copy = packed.allocate(sizeClass);
            std::memcpy(copy, block, PageSlabs::blockWords(PageSlabs::capacityOf(sizeClass)) * sizeof(uint32_t));
            copies.push_back(copy);
        });
    } catch (const std::bad_alloc&) {
        return;
    }
    std::size_t next = 0;
    forEachSlabBlock([&](PageIds& page, uint32_t*, int) { page.useBlock(copies[next++]); });
    packed.adoptLoose(m_PageSlabs);
    m_PageSlabs.swap(packed);
}

void SpatialGrid::clearFiled()
{
    for (Level& level : m_Levels) {
        if (level.filed == 0)
            continue;
        for (auto& page : level.pages)
            page.second.clearFiled(m_PageSlabs);
        sweep(level);
        level.filed = 0;
    }
    m_FiledLevels = 0;
    m_ObjectCells.clear();
}

void SpatialGrid::clear()
{
    for (Level& level : m_Levels) {
        for (auto& page : level.pages)
            page.second.release(m_PageSlabs);
        level = Level{};
    }
    m_PageSlabs.clear();
    m_FiledLevels = m_PlacedLevels = 0;
    m_ObjectCells.clear();
}

std::size_t SpatialGrid::pageCount() const
{
    std::size_t count = 0;
    for (const Level& level : m_Levels)
        count += level.pages.size();
    return count;
}

std::size_t SpatialGrid::idsKept() const
{
    std::size_t count = 0;
    for (const Level& level : m_Levels)
        count += level.filed + level.placed;
    return count;
}

std::size_t SpatialGrid::tableBytes() const
{
    std::size_t bytes = 0;
    for (const Level& level : m_Levels) {
        bytes += level.pages.capacity() * sizeof(Pages::Slot) + level.blocks.capacity() * sizeof(Blocks::Slot);
        for (const auto& block : level.blocks)
            bytes += block.second.keys.capacity() * sizeof(CellKey);
    }
    bytes += m_PageSlabs.memoryBytes();
    return bytes;
}

} // namespace velmora::collision
