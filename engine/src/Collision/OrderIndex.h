// ---------------------------------------------------------------------------
// Velmora :: Collision :: OrderIndex
//
// Answers "the first id from here on among the auto-colliding objects whose
// order lies between these two" without walking the others. Push-out asks
// it when a lower-order object somewhere overlaps something: every object of
// an order between that one and the mover's can reach it and must be
// visited, in id order; objects of other orders need not be looked at.
//
// A static structure, rebuilt from scratch when orders changed since it was
// last asked: level 0 holds the ids grouped by order (orders ascending, ids
// ascending within each), level k merges runs of 2^k neighbouring orders
// into one ascending list. A range of orders splits into at most two runs
// per level; each is searched by bisection.
// ---------------------------------------------------------------------------
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::collision {

class OrderIndex {
public:
    static constexpr uint64_t kNone = UINT64_MAX;

    // (order, id) pairs in ascending id order.
    void build(const std::vector<std::pair<int32_t, uint32_t>>& byId);
    // The smallest id >= `from` whose order lies in [lo, hi]; kNone when
    // there is none.
    uint64_t next(int32_t lo, int32_t hi, uint64_t from) const;
    void clear();

private:
    std::vector<int32_t> m_Orders;   // distinct orders, ascending
    std::vector<uint32_t> m_Starts;  // where each order's ids start (the same in every level), then the end
    std::vector<std::vector<uint32_t>> m_Levels;
};

} // namespace velmora::collision
