// ---------------------------------------------------------------------------
// Velmora :: Collision :: OrderIndex (implementation)
// ---------------------------------------------------------------------------
#include "OrderIndex.h"

#include <algorithm>

namespace velmora::collision {

void OrderIndex::build(const std::vector<std::pair<int32_t, uint32_t>>& byId)
{
    clear();
    for (const auto& entry : byId)
        m_Orders.push_back(entry.first);
    std::sort(m_Orders.begin(), m_Orders.end());
    m_Orders.erase(std::unique(m_Orders.begin(), m_Orders.end()), m_Orders.end());
    const std::size_t orders = m_Orders.size();
    const auto rankOf = [&](int32_t order) {
        return static_cast<std::size_t>(std::lower_bound(m_Orders.begin(), m_Orders.end(), order) - m_Orders.begin());
    };

    // Level 0: a counting sort by order; ids stay ascending within an order
    // because they come in ascending.
    m_Starts.assign(orders + 1, 0);
    for (const auto& entry : byId)
        ++m_Starts[rankOf(entry.first) + 1];
    for (std::size_t r = 0; r < orders; ++r)
        m_Starts[r + 1] += m_Starts[r];
    std::vector<uint32_t> fill(m_Starts.begin(), m_Starts.end() - 1);
    m_Levels.emplace_back(byId.size());
    for (const auto& entry : byId)
        m_Levels[0][fill[rankOf(entry.first)]++] = entry.second;

    // Level k: neighbouring runs of level k - 1 merged in pairs.
    for (std::size_t run = 1; run < orders; run *= 2) {
        const std::vector<uint32_t>& below = m_Levels.back();
        std::vector<uint32_t> level(below.size());
        for (std::size_t first = 0; first < orders; first += 2 * run) {
            const std::size_t middle = std::min(first + run, orders);
            const std::size_t last = std::min(first + 2 * run, orders);
            std::merge(below.begin() + m_Starts[first], below.begin() + m_Starts[middle],
                       below.begin() + m_Starts[middle], below.begin() + m_Starts[last],
                       level.begin() + m_Starts[first]);
        }
        m_Levels.push_back(std::move(level));
    }
}

uint64_t OrderIndex::next(int32_t lo, int32_t hi, uint64_t from) const
{
    if (lo > hi || from > UINT32_MAX)
        return kNone;
    std::size_t first = static_cast<std::size_t>(std::lower_bound(m_Orders.begin(), m_Orders.end(), lo) - m_Orders.begin());
    std::size_t end = static_cast<std::size_t>(std::upper_bound(m_Orders.begin(), m_Orders.end(), hi) - m_Orders.begin());
    uint64_t best = kNone;
    // Run `run` of level `level` covers orders [run << level, (run + 1) << level).
    const auto search = [&](std::size_t level, std::size_t run) {
        const std::size_t orders = m_Orders.size();
        const std::vector<uint32_t>& ids = m_Levels[level];
        const auto begin = ids.begin() + m_Starts[run << level];
        const auto last = ids.begin() + m_Starts[std::min((run + 1) << level, orders)];
        // Runs ascend: when the first id will do, no need to bisect.
        const auto found = *begin >= from ? begin : std::lower_bound(begin, last, static_cast<uint32_t>(from));
        if (found != last)
            best = std::min<uint64_t>(best, *found);
    };
    // The range split into whole runs, bottom up: at most two per level.
    for (std::size_t level = 0; first < end; ++level, first >>= 1, end >>= 1) {
        if (first & 1)
            search(level, first++);
        if (end & 1)
            search(level, --end);
    }
    return best;
}

void OrderIndex::clear()
{
    m_Orders.clear();
    m_Starts.clear();
    m_Levels.clear();
}

} // namespace velmora::collision
