// ---------------------------------------------------------------------------
// Velmora :: Collision :: SpatialGrid (implementation)
// ---------------------------------------------------------------------------
#include "SpatialGrid.h"

#include <algorithm>
#include <cmath>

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
void SpatialGrid::forEachHome(const CellRange& range, int level, Visit&& visit)
{
    if (level == 0) {
        // At most 2 x 2 cells: kept in each, so that a query looks only at
        // its own cells at this level, the one most queries find things in.
        for (int32_t y = range.y0; y <= range.y1; ++y)
            for (int32_t x = range.x0; x <= range.x1; ++x)
                visit(CellKey{x, y});
    } else {
        visit(levelCell(range, level));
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
    uint32_t& levels = layer == Layer::Filed ? m_FiledLevels : m_PlacedLevels;
    forEachHome(range, index, [&](CellKey key) {
        CellIds& ids = level.cells[key];
        if (layer == Layer::Filed)
            ids.addFiled(id);
        else
            ids.addPlaced(id);
        ++count;
    });
    levels |= 1u << index;
}

void SpatialGrid::letGo(Layer layer, uint32_t id, const CellRange& range)
{
    if (range.empty())
        return;
    const int index = levelOf(range);
    Level& level = m_Levels[static_cast<std::size_t>(index)];
    std::size_t& count = layer == Layer::Filed ? level.filed : level.placed;
    forEachHome(range, index, [&](CellKey key) {
        const auto cell = level.cells.find(key);
        if (cell == level.cells.end())
            return;
        if (!(layer == Layer::Filed ? cell->second.removeFiled(id) : cell->second.removePlaced(id)))
            return;
        --count;
        if (cell->second.empty())
            emptiedOne(level);
    });
    if (count == 0)
        (layer == Layer::Filed ? m_FiledLevels : m_PlacedLevels) &= ~(1u << index);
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
void SpatialGrid::forEachCellNear(const Level& level, int index, const CellRange& range, Visit&& visit) const
{
    // Above level 0 an id kept in level cell (x, y) reaches into
    // (x + 1, y + 1) at most.
    const int32_t reach = index == 0 ? 0 : 1;
    const CellRange near{(range.x0 >> index) - reach, range.x1 >> index, (range.y0 >> index) - reach,
                         range.y1 >> index};
    if (near.count() <= level.cells.size()) {
        for (int32_t y = near.y0; y <= near.y1; ++y)
            for (int32_t x = near.x0; x <= near.x1; ++x) {
                const auto cell = level.cells.find(CellKey{x, y});
                if (cell != level.cells.end())
                    visit(cell->second);
            }
    } else {
        // A range wider than the level holds: walk the level's cells instead.
        for (const auto& cell : level.cells)
            if (near.contains(cell.first))
                visit(cell.second);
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
        forEachCellNear(level, index, range, [&](const CellIds& ids) {
            for (const uint32_t* id = ids.filedBegin(); id != ids.filedEnd(); ++id) {
                const Filing& filing = *m_ObjectCells.find(*id);
                if (filing.range.intersects(range))
                    m_Found.push_back(Found{std::max(range.y0, filing.range.y0), std::max(range.x0, filing.range.x0),
                                            filing.sequence, *id});
            }
        });
    }
    std::sort(m_Found.begin(), m_Found.end(), [](const Found& a, const Found& b) {
        if (a.y != b.y)
            return a.y < b.y;
        if (a.x != b.x)
            return a.x < b.x;
        return a.sequence < b.sequence;
    });
    // An id found in several of its level-0 cells comes out once (its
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
    std::size_t cellsAtLevel0 = 0;
    for (uint32_t levels = m_PlacedLevels; levels != 0; levels &= levels - 1) {
        const int index = __builtin_ctz(levels);
        const Level& level = m_Levels[static_cast<std::size_t>(index)];
        forEachCellNear(level, index, range, [&](const CellIds& ids) {
            cellsAtLevel0 += index == 0 ? 1 : 0;
            out.insert(out.end(), ids.placedBegin(), ids.placedEnd());
        });
    }
    // An id kept in several level-0 cells may have been met more than once.
    if (cellsAtLevel0 > 1) {
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()), out.end());
    }
}

// --- upkeep -------------------------------------------------------------------

void SpatialGrid::emptiedOne(Level& level)
{
    // Sweeping costs a pass over the level, paid for by the removals that
    // emptied half of it.
    if (++level.emptied > kSweepAbove && level.emptied * 2 > level.cells.size()) {
        level.cells.dropEmpty();
        level.emptied = 0;
    }
}

void SpatialGrid::clearFiled()
{
    for (Level& level : m_Levels) {
        if (level.filed == 0)
            continue;
        for (auto& cell : level.cells)
            cell.second.clearFiled();
        level.cells.dropEmpty();
        level.filed = 0;
        level.emptied = 0;
    }
    m_FiledLevels = 0;
    m_ObjectCells.clear();
}

void SpatialGrid::clear()
{
    for (Level& level : m_Levels)
        level = Level{};
    m_FiledLevels = m_PlacedLevels = 0;
    m_ObjectCells.clear();
}

std::size_t SpatialGrid::cellCount() const
{
    std::size_t count = 0;
    for (const Level& level : m_Levels)
        count += level.cells.size();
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
        bytes += level.cells.capacity() * sizeof(Cells::Slot);
        for (const auto& cell : level.cells)
            if (cell.second.onHeap())
                bytes += cell.second.heapBytes();
    }
    return bytes;
}

} // namespace velmora::collision
