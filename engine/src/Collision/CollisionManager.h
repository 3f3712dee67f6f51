// ---------------------------------------------------------------------------
// Velmora :: Collision :: CollisionManager
//
// One per scene. Keeps every object's local boxes, answers "do these two
// touch" and "what am I touching", and pushes auto-colliding movers out of
// what they walked into (or pushes a lower-order object out of the way).
//
// Two grids:
//  - m_Grid answers is_colliding. It is brought up to date once per frame
//    (beginFrame) from the ids moved since, so within a frame its cells show
//    where things were when the frame started.
//  - m_Nearby serves push-out. It always follows the current positions (ids
//    are re-filed lazily, just before the next push-out looks), so a move
//    only examines objects near the mover, however large the level.
// Push-out visits candidates in ascending id order (spawn order), and every
// auto-colliding object of lower order wherever it is; that gives the same
// result as examining every object with boxes in id order.
// ---------------------------------------------------------------------------
#pragma once

#include "Collision/AABB.h"
#include "Collision/PositionAccess.h"
#include "Collision/SpatialGrid.h"
#include "Types/Vec2.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace velmora {

namespace collision {

class CollisionManager {
public:
    // Positions are read, and pushes written, through `positions`.
    explicit CollisionManager(PositionAccess positions) : m_Positions(positions) {}

    CollisionManager(const CollisionManager&) = delete;
    CollisionManager& operator=(const CollisionManager&) = delete;

    void addBox(uint32_t id, const AABB& box);
    // The id's position or boxes changed.
    void markMoved(uint32_t id);
    void setAutoOrder(uint32_t id, int32_t order);
    // Forgets the id's boxes, order and hits; it leaves the grid at the next
    // frame.
    void remove(uint32_t id);

    // The smallest box around all the id's world boxes (std::out_of_range when
    // it has none).
    AABB getBounds(uint32_t id) const;
    // The first touching pair of boxes, or the empty hit.
    Hit collidesWith(uint32_t idA, uint32_t idB) const;
    // This frame's hits so far plus those with the grid neighbours found now;
    // one empty hit when there are none.
    std::vector<Hit> isColliding(uint32_t id);
    // The correction for a mover that has just moved by delta (already
    // written): the shortest push out of what it overlaps, or (0, 0) when it
    // pushed a lower-order object instead, overlaps nothing or did not move.
    types::Vec2 resolve(uint32_t id, types::Vec2 delta);
    // A move's collision steps in one call: markMoved(id), then, for an
    // auto-colliding object, resolve(id, delta); returns the correction.
    types::Vec2 moved(uint32_t id, types::Vec2 delta);

    void beginFrame();
    void clear();
    // The application's frame count goes on: hit lists of scenes that are
    // not drawn (no beginFrame) still last one frame only.
    static void nextFrame() { ++s_Frame; }

    const std::vector<AABB>* findBoxes(uint32_t id) const;
    const int32_t* findAutoOrder(uint32_t id) const;
    bool hasAutoOrder(uint32_t id) const { return m_AutoOrders.count(id) != 0; }

    std::unordered_map<uint32_t, std::vector<AABB>> m_Boxes;
    std::unordered_map<uint32_t, int32_t> m_AutoOrders;
    std::unordered_map<uint32_t, std::vector<Hit>> m_Hits;
    SpatialGrid m_Grid;
    // Ids moved since the last grid update, each once, in order of first move.
    std::vector<uint32_t> m_Moved;
    bool m_GridBuilt = false;

private:
    void updateGrid();
    void record(uint32_t id);
    // Takes the ids that are gone and were never filed off the moved list.
    void dropVanishedMoves();
    types::Vec2 resolveAt(uint32_t id, types::Vec2 delta, std::size_t depth, const std::vector<AABB>& boxes,
                          const int32_t* order);
    // Re-files the ids moved since push-out last looked; the mover's record
    // is passed in.
    void refreshNearby(uint32_t moverId, const std::vector<AABB>& moverBoxes, types::Vec2 moverPos);
    void fileNearby(uint32_t id);
    // Auto-colliding ids with boxes and an order below `order`, ascending.
    const std::vector<uint32_t>& lowerOrderIds(int32_t order);

    PositionAccess m_Positions;
    static uint64_t s_Frame;
    uint64_t m_HitsFrame = 0; // the frame the hit lists belong to
    // Per id, the grid update it was last listed in m_Moved for.
    std::unordered_map<uint32_t, uint64_t> m_MovedIn;
    uint64_t m_GridUpdates = 0;

    // Built on the first push-out, so scenes without auto-colliding objects
    // never pay for it. Ids moved since it was last refreshed, duplicates
    // allowed.
    SpatialGrid m_Nearby;
    std::vector<uint32_t> m_NearbyStale;
    bool m_NearbyBuilt = false;

    // Lower-order lists by mover order, rebuilt when an auto-colliding object
    // comes, goes or gets its first box.
    std::unordered_map<int32_t, std::vector<uint32_t>> m_LowerOrderCache;
    // A lower-order object whose own push-out came out zero without moving
    // anything gives zero again until something moves: remembered per
    // "state" so that a chain of many orders is not re-resolved over and over.
    uint64_t m_State = 0;
    std::unordered_map<uint32_t, uint64_t> m_SettledAt;
    // Candidate lists, one per recursion depth, kept to avoid allocations.
    // (A deque: growing it for a deeper call keeps the outer lists in place.)
    std::deque<std::vector<uint32_t>> m_Scratch;
    std::vector<uint32_t> m_QueryScratch;
};

} // namespace collision
} // namespace velmora
