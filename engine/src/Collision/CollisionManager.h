// ---------------------------------------------------------------------------
// Velmora :: Collision :: CollisionManager
//
// One per scene. Keeps every object's local boxes, answers "do these two
// touch" and "what am I touching", and pushes auto-colliding movers out of
// what they walked into (or pushes a lower-order object out of the way).
//
// Everything the manager knows about an object sits in one Body record. The
// records are kept side by side in one chunked array (a removal moves the
// last one into its place), reached through an IdTable from the id to the
// record's place: no hashing, and memory in proportion to the objects with
// boxes, however far apart their ids, without the spare half a doubling
// array keeps.
//
// Two views in one grid (m_Grid), each cell holding a list for each, so
// that a mover finds both of its cells in one cache line:
//  - the filed ids answer is_colliding. They are brought up to date once per
//    frame (beginFrame) from the ids moved since, so within a frame they
//    show where things were when the frame started.
//  - the placed ids serve push-out. They follow the current positions (ids
//    are refiled lazily, just before the next push-out looks), and with them
//    the manager counts, for every object with boxes, how many others it
//    overlaps. The auto-colliding objects that overlap something make up
//    m_Overlapping.
//
// Push-out visits the objects in ascending id order, and an auto-colliding
// object of lower order is resolved first, as if it had moved too. Such a
// resolution can only change something when the object, or one of a still
// lower order, overlaps something: so when m_Overlapping holds nothing of a
// lower order than the mover, the mover only meets the obstacles near it;
// otherwise the walk goes straight from one object that can change
// something to the next (m_Overlapping, and m_OrderIndex for the orders in
// between), each on an explicit stack, never on the call stack. Within one
// move, once 8 pushes per auto-colliding object (plus 64) have been made,
// lower objects are no longer resolved, only met as obstacles: objects
// wedged between others are otherwise pushed back and forth without end.
// ---------------------------------------------------------------------------
#pragma once

#include "Collision/AABB.h"
#include "Collision/OrderIndex.h"
#include "Collision/PositionAccess.h"
#include "Collision/SpatialGrid.h"
#include "Types/ChunkedArray.h"
#include "Types/IdTable.h"
#include "Types/InlineList.h"
#include "Types/Vec2.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace velmora {

namespace collision {

// An object's boxes; nearly every object has one, kept in its record.
using BoxList = types::InlineList<AABB, 1>;

class CollisionManager {
public:
    // Positions are read, and pushes written, through `positions`.
    explicit CollisionManager(PositionAccess positions) : m_Positions(positions) {}

    CollisionManager(const CollisionManager&) = delete;
    CollisionManager& operator=(const CollisionManager&) = delete;

    // Appends a box; negative half extents count by their size, so the box
    // is the same wherever it stands.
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

    // Null when the id has no boxes / no order.
    const BoxList* findBoxes(uint32_t id) const;
    const int32_t* findAutoOrder(uint32_t id) const;
    bool hasAutoOrder(uint32_t id) const { return findAutoOrder(id) != nullptr; }
    // This frame's hit list of the id; null when it has none.
    const std::vector<Hit>* findHits(uint32_t id) const;
    // Objects with boxes or an order.
    std::size_t bodyCount() const { return m_Bodies.size(); }
    // Bytes held for the records and their index, for benchmarks.
    std::size_t recordBytes() const
    {
        return m_Bodies.memoryBytes() + m_BodyIds.memoryBytes() + m_BodyIndex.memoryBytes();
    }
    // Auto-colliding objects with boxes that overlap another object's box.
    std::size_t overlappingCount() const { return m_Overlapping.size(); }

    SpatialGrid m_Grid;
    // Ids to refile in m_Grid at the next frame, each once, in the order of
    // their first move since the last one (see markMoved).
    std::vector<uint32_t> m_Moved;
    bool m_GridBuilt = false;

private:
    // What a mover reads of the objects near it (boxes, where push-out
    // filed them, its order) comes first, in the first 44 bytes; hit lists
    // are kept apart (few objects have one at a time).
    struct Body {
        BoxList boxes;                    // object-local, in the order added
        // Push-out's view: placed in m_Grid at filedPos, in nearbyCells,
        // overlapping `overlaps` other placed objects. Every change of
        // position queues the object or refiles it at once, so a filed
        // object that is not queued stands at filedPos.
        types::Vec2 filedPos;
        bool filed = false;
        bool autoCollides = false;
        bool queued = false;              // waiting in m_Refile
        int32_t order = 0;
        uint32_t overlaps = 0;
        CellRange nearbyCells;
        uint32_t hitList = kNoHitList;    // this frame's is_colliding hits, in m_HitLists
        // m_Grid: the id's first move since the last update (see
        // stampMove), and the update it was last listed in m_Moved for.
        uint64_t firstMove = 0;
        uint64_t listedFor = 0;
    };
    static_assert(sizeof(Body) == 80, "a record is 80 bytes");
    static constexpr uint32_t kNoHitList = UINT32_MAX;

    // One object's resolution in progress: the walk over the other objects
    // in id order, up to `cursor`.
    struct Frame {
        uint32_t id = 0;
        const Body* body = nullptr;
        types::Vec2 pos;
        uint64_t cursor = 0;              // ids below it are done
        CellRange cells;                  // where it looks for what may overlap it
        std::vector<uint32_t> nearby;     // ids that may overlap it, ascending
        std::size_t nearbyAt = 0;
        uint64_t nearbyAfter = 0;         // the push count it was gathered at
        uint64_t lower = 0;               // next id whose resolution can change something
        uint64_t lowerAfter = UINT64_MAX; // the push count `lower` was found at
        bool found = false;
        float best = 0.0f;
        types::Vec2 result;
    };

    Body& bodyOf(uint32_t id);
    Body* findBody(uint32_t id)
    {
        const uint32_t* at = m_BodyIndex.find(id);
        return at ? &m_Bodies[*at] : nullptr;
    }
    const Body* findBody(uint32_t id) const { return const_cast<CollisionManager*>(this)->findBody(id); }
    bool hasBody(uint32_t id) const { return m_BodyIndex.contains(id); }
    // Drops the id's record; the last record takes its place.
    void dropBody(uint32_t id) noexcept;
    // Calls visit(id, body) for every record, in ascending id order.
    template <typename Visit>
    void forEachBody(Visit&& visit)
    {
        m_BodyIndex.forEach([&](uint32_t id, uint32_t at) { visit(id, m_Bodies[at]); });
    }
    const BoxList& boxesOf(uint32_t id) const; // throws when it has none
    Body* record(uint32_t id);
    void stampMove(uint32_t id, Body* body);
    void listMoved(uint32_t id, Body* body);
    void dropVanishedMoves();
    void clearHits();
    void updateGrid();

    // Push-out's view of positions and overlaps.
    void startTracking();
    void queueRefile(uint32_t id, Body& body);
    // Files (or refiles) the id where it is now and counts its overlaps;
    // `nearby` gets the ids filed in its cells.
    void fileNearby(uint32_t id, Body& body, std::vector<uint32_t>& nearby);
    void unfileNearby(uint32_t id, Body& body);
    void takeBackOverlaps(uint32_t id, Body& body);
    void countOverlap(uint32_t id, Body& body, int change);
    // Refiles every queued id but `skip`.
    void refreshNearby(uint32_t skip);
    // Auto-colliding objects with boxes came, went or changed order.
    void ordersChanged();
    const OrderIndex& orderIndex();

    types::Vec2 walk(uint32_t id, Body& body);
    void enter(std::size_t depth, uint32_t id, const Body& body);
    void examine(Frame& frame, uint32_t other) const;
    void lookAgain(Frame& frame, uint64_t pushes);
    void keepAhead(Frame& frame, uint64_t pushes);
    uint64_t nextLower(const Frame& frame);
    void push(uint32_t id, types::Vec2 by);

    PositionAccess m_Positions;
    // The records and the id of each (at the same place), and each id's
    // place.
    types::ChunkedArray<Body> m_Bodies;
    types::ChunkedArray<uint32_t, 10> m_BodyIds;
    types::IdTable<uint32_t> m_BodyIndex;
    std::size_t m_AutoCount = 0;      // objects with an order, boxes or not

    static uint64_t s_Frame;
    uint64_t m_HitsFrame = 0;         // the frame the hit lists belong to
    std::vector<uint32_t> m_HitsWritten; // ids given a hit list this frame
    // Hit lists, handed to ids for a frame and then back (emptied, keeping
    // their storage for the next frame's queries). m_FreeHitLists always has
    // room for every list, so giving one back never allocates.
    std::vector<std::vector<Hit>> m_HitLists;
    std::vector<uint32_t> m_FreeHitLists;
    void releaseHitList(Body& body) noexcept;

    // m_Grid's updates so far, and per moved id its first move since the
    // last one (update << 32 | sequence): ids that move before they have
    // boxes keep their place among the others. Ids without a record keep
    // their stamp here, the others in their Body.
    uint64_t m_GridUpdates = 1;
    uint32_t m_MoveSequence = 0;
    types::IdTable<uint64_t> m_FirstMoves;
    uint64_t m_LastListed = 0;        // the latest stamp listed in m_Moved
    bool m_MovedUnsorted = false;

    // Built on the first push-out (the placed ids in m_Grid), so scenes
    // without auto-colliding objects never pay for it.
    bool m_Tracking = false;
    std::vector<uint32_t> m_Refile;
    std::set<std::pair<int32_t, uint32_t>> m_Overlapping; // (order, id)
    OrderIndex m_OrderIndex;
    bool m_OrderIndexStale = true;
    std::vector<Frame> m_Frames;      // kept between moves for their storage
    // This move's pushes: each pushed object and the cells it landed in.
    std::vector<std::pair<uint32_t, CellRange>> m_PushedTo;
    std::vector<uint32_t> m_QueryScratch;
};

} // namespace collision
} // namespace velmora
