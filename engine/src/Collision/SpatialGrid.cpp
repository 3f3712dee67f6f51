// ---------------------------------------------------------------------------
// Velmora :: Collision :: SpatialGrid (implementation)
// ---------------------------------------------------------------------------
#include "SpatialGrid.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <unordered_set>

namespace velmora::collision {

namespace {

// Calls visit(key) for every cell of the range: rows ascending, then columns.
template <typename Visit>
void forEachCell(const CellRange& range, Visit&& visit)
{
    if (range.empty())
        return;
    for (int32_t y = range.y0; y <= range.y1; ++y)
        for (int32_t x = range.x0; x <= range.x1; ++x)
            visit(CellKey{x, y});
}

} // namespace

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

void SpatialGrid::insertRange(uint32_t id, const CellRange& range)
{
    m_ObjectCells.set(id, range);
    fileInto(Layer::Filed, id, range);
}

void SpatialGrid::remove(uint32_t id)
{
    const CellRange* found = m_ObjectCells.find(id);
    if (!found)
        return;
    const CellRange range = *found;
    m_ObjectCells.erase(id);
    takeOutOf(Layer::Filed, id, range);
}

void SpatialGrid::refile(uint32_t id, const CellRange& range, bool keepOrder)
{
    const CellRange* found = m_ObjectCells.find(id);
    if (found && *found == range && range.count() <= kMaxCellsPerId) {
        if (keepOrder) {
            forEachCell(range, [&](CellKey key) {
                IdList& ids = m_Cells.find(key)->second.filed;
                ids.remove(id);
                ids.push_back(id);
            });
        }
        return;
    }
    remove(id);
    insertRange(id, range);
}

void SpatialGrid::place(uint32_t id, const CellRange& from, const CellRange& to)
{
    if (from == to && to.count() <= kMaxCellsPerId)
        return;
    takeOutOf(Layer::Placed, id, from);
    fileInto(Layer::Placed, id, to);
}

void SpatialGrid::fileInto(Layer layer, uint32_t id, const CellRange& range)
{
    if (range.count() > kMaxCellsPerId) {
        m_Oversized[static_cast<std::size_t>(layer)].emplace_back(id, range);
        return;
    }
    forEachCell(range, [&](CellKey key) { listOf(m_Cells[key], layer).push_back(id); });
}

void SpatialGrid::takeOutOf(Layer layer, uint32_t id, const CellRange& range)
{
    if (range.count() > kMaxCellsPerId) {
        auto& oversized = m_Oversized[static_cast<std::size_t>(layer)];
        oversized.erase(std::remove_if(oversized.begin(), oversized.end(),
                                       [id](const auto& entry) { return entry.first == id; }),
                        oversized.end());
    } else {
        forEachCell(range, [&](CellKey key) {
            const auto cell = m_Cells.find(key);
            if (cell != m_Cells.end() && listOf(cell->second, layer).remove(id) != 0 && cell->second.empty())
                ++m_EmptiedCells;
        });
    }
    sweepIfHalfEmpty();
}

void SpatialGrid::sweepIfHalfEmpty()
{
    // Sweeping costs a pass over the table, paid for by the removals that
    // emptied half of it.
    if (m_EmptiedCells > kSweepAbove && m_EmptiedCells * 2 > m_Cells.size()) {
        m_Cells.dropEmpty();
        m_EmptiedCells = 0;
    }
}

void SpatialGrid::removeIds(const std::vector<uint32_t>& ids)
{
    for (uint32_t id : ids)
        remove(id);
}

void SpatialGrid::appendUnique(uint32_t id, std::vector<uint32_t>& out, std::size_t first) const
{
    if (std::find(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), id) == out.end())
        out.push_back(id);
}

void SpatialGrid::queryLayer(Layer layer, const CellRange& range, std::vector<uint32_t>& out) const
{
    const std::size_t first = out.size();
    if (range.empty())
        return;

    // Results are usually a handful of ids, where a linear check beats a
    // hash set; past that, a set keeps large queries linear.
    std::unordered_set<uint32_t> seen;
    constexpr std::size_t kLinearLimit = 32;
    const auto visit = [&](const auto& ids) {
        for (uint32_t id : ids) {
            if (out.size() - first < kLinearLimit && seen.empty()) {
                appendUnique(id, out, first);
                if (out.size() - first == kLinearLimit)
                    seen.insert(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
            } else if (seen.insert(id).second) {
                out.push_back(id);
            }
        }
    };

    if (range.count() <= m_Cells.size()) {
        forEachCell(range, [&](CellKey key) {
            const auto cell = m_Cells.find(key);
            if (cell != m_Cells.end())
                visit(listOf(cell->second, layer));
        });
    } else {
        // A range larger than the grid itself: walk the existing cells inside
        // it instead, in the same row-then-column order.
        std::vector<const CellTable<CellKey, CellLists, CellKeyHash>::Slot*> inside;
        for (const auto& cell : m_Cells)
            if (range.contains(cell.first))
                inside.push_back(&cell);
        std::sort(inside.begin(), inside.end(), [](const auto* a, const auto* b) {
            return a->first.y != b->first.y ? a->first.y < b->first.y : a->first.x < b->first.x;
        });
        for (const auto* cell : inside)
            visit(listOf(cell->second, layer));
    }
    for (const auto& [id, covered] : m_Oversized[static_cast<std::size_t>(layer)])
        if (covered.intersects(range))
            visit(std::initializer_list<uint32_t>{id});
}

void SpatialGrid::clearFiled()
{
    for (auto& cell : m_Cells)
        cell.second.filed.clear();
    m_Cells.dropEmpty();
    m_EmptiedCells = 0;
    m_ObjectCells.clear();
    m_Oversized[static_cast<std::size_t>(Layer::Filed)].clear();
}

void SpatialGrid::clear()
{
    m_Cells.clear();
    m_EmptiedCells = 0;
    m_ObjectCells.clear();
    for (auto& oversized : m_Oversized)
        oversized.clear();
}

} // namespace velmora::collision
