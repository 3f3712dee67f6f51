// ---------------------------------------------------------------------------
// Velmora :: Collision :: CollisionManager, push-out
//
// The rule: a mover examines every other object with boxes in ascending id
// order and is corrected by the shortest push out of those it overlaps.
// When both have an order and the other's is lower, the other is first
// resolved itself, as if it had moved too; if that gives it a push, it is
// pushed, and the mover's resolution ends there without a correction.
//
// A resolution gives a push only to an object that overlaps something, and
// pushes come only from such resolutions. So an object's resolution can
// change something only when it overlaps something itself, or when some
// object of a lower order does (which its resolution will reach: it walks
// all lower orders). The walk below visits only those objects, in the same
// order, and meets everything else as an obstacle through the grid of
// current positions.
// ---------------------------------------------------------------------------
#include "CollisionManager.h"

#include <algorithm>
#include <cmath>

namespace velmora::collision {

using types::Vec2;

namespace {

constexpr uint64_t kNone = OrderIndex::kNone;
constexpr std::size_t kFramesKept = 64;

bool isZero(Vec2 v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

// The cells of an object's boxes for push-out, padded by far more than float
// rounding can move an edge: any pair the exact overlap test could find
// shares a cell. NaN boxes push nothing and are left out.
CellRange paddedRange(const SpatialGrid& grid, Vec2 pos, const BoxList& boxes)
{
    CellRange range;
    const double cell = grid.m_CellSize;
    for (const AABB& box : boxes) {
        const double cx = static_cast<double>(pos.x) + box.pos.x;
        const double cy = static_cast<double>(pos.y) + box.pos.y;
        const double padX = 1e-5 * (std::fabs(pos.x) + std::fabs(box.pos.x) + std::fabs(box.width)) + 1e-6;
        const double padY = 1e-5 * (std::fabs(pos.y) + std::fabs(box.pos.y) + std::fabs(box.height)) + 1e-6;
        const double left = cx - box.width - padX;
        const double right = cx + box.width + padX;
        const double bottom = cy - box.height - padY;
        const double top = cy + box.height + padY;
        if (std::isnan(left) || std::isnan(right) || std::isnan(bottom) || std::isnan(top))
            continue;
        const CellRange boxRange{grid.cellIndex(left / cell), grid.cellIndex(right / cell),
                                 grid.cellIndex(bottom / cell), grid.cellIndex(top / cell)};
        if (range.empty()) {
            range = boxRange;
        } else {
            range.x0 = std::min(range.x0, boxRange.x0);
            range.x1 = std::max(range.x1, boxRange.x1);
            range.y0 = std::min(range.y0, boxRange.y0);
            range.y1 = std::max(range.y1, boxRange.y1);
        }
    }
    return range;
}

// Whether any box of one object overlaps any box of the other (touching
// edges do not count, as in penetration).
bool overlap(const BoxList& a, Vec2 posA, const BoxList& b, Vec2 posB)
{
    for (const AABB& boxA : a)
        for (const AABB& boxB : b)
            if (penetration(boxA, posA, boxB, posB).hit)
                return true;
    return false;
}

} // namespace

// --- the overlap counts -------------------------------------------------------

void CollisionManager::startTracking()
{
    // The scene's first push-out: every object with boxes, in id order.
    std::vector<uint32_t> ids;
    forEachBody([&](uint32_t id, const Body& body) {
        if (!body.boxes.empty())
            ids.push_back(id);
    });
    for (uint32_t id : ids)
        fileNearby(id, *findBody(id), m_QueryScratch);
    m_Tracking = true;
}

void CollisionManager::queueRefile(uint32_t id, Body& body)
{
    if (body.queued)
        return;
    body.queued = true;
    m_Refile.push_back(id);
    // Ids killed while queued stay listed until the next push-out; in a scene
    // that moves much and pushes nothing, drop them now and then.
    if (m_Refile.size() > 2 * m_Bodies.size() + 64) {
        std::size_t write = 0;
        for (uint32_t queued : m_Refile)
            if (hasBody(queued))
                m_Refile[write++] = queued;
        m_Refile.resize(write);
    }
}

void CollisionManager::refreshNearby(uint32_t skip)
{
    for (uint32_t id : m_Refile) {
        Body* body = findBody(id);
        if (!body || !body->queued || id == skip)
            continue;
        body->queued = false;
        if (!body->boxes.empty())
            fileNearby(id, *body, m_QueryScratch);
    }
    m_Refile.clear();
}

void CollisionManager::countOverlap(uint32_t id, Body& body, int change)
{
    const bool before = body.overlaps > 0;
    body.overlaps += change;
    const bool after = body.overlaps > 0;
    if (body.autoCollides && before != after) {
        if (after)
            m_Overlapping.insert({body.order, id});
        else
            m_Overlapping.erase({body.order, id});
    }
}

void CollisionManager::takeBackOverlaps(uint32_t id, Body& body)
{
    // Only an object that overlapped something has counts to take back; they
    // were made where it was filed.
    if (body.overlaps == 0)
        return;
    m_QueryScratch.clear();
    m_Grid.queryPlaced(body.nearbyCells, m_QueryScratch);
    for (uint32_t other : m_QueryScratch) {
        Body* otherBody = other == id ? nullptr : findBody(other);
        if (otherBody && otherBody->filed && overlap(body.boxes, body.filedPos, otherBody->boxes, otherBody->filedPos))
            countOverlap(other, *otherBody, -1);
    }
    countOverlap(id, body, -static_cast<int>(body.overlaps));
}

void CollisionManager::fileNearby(uint32_t id, Body& body, std::vector<uint32_t>& nearby)
{
    if (body.filed)
        takeBackOverlaps(id, body);
    // Counted against the others as they are filed now. A small step keeps
    // the same cells, and then the grid is left as it is.
    body.filedPos = m_Positions.position(id);
    const CellRange range = paddedRange(m_Grid, body.filedPos, body.boxes);
    m_Grid.place(id, body.filed ? body.nearbyCells : CellRange{}, range);
    body.nearbyCells = range;
    body.filed = true;
    nearby.clear();
    m_Grid.queryPlaced(range, nearby);
    int overlaps = 0;
    for (uint32_t other : nearby) {
        Body* otherBody = other == id ? nullptr : findBody(other);
        if (otherBody && otherBody->filed && overlap(body.boxes, body.filedPos, otherBody->boxes, otherBody->filedPos)) {
            countOverlap(other, *otherBody, +1);
            ++overlaps;
        }
    }
    countOverlap(id, body, overlaps);
}

void CollisionManager::unfileNearby(uint32_t id, Body& body)
{
    takeBackOverlaps(id, body);
    m_Grid.place(id, body.nearbyCells, CellRange{});
    body.filed = false;
}

void CollisionManager::ordersChanged()
{
    m_OrderIndexStale = true;
}

const OrderIndex& CollisionManager::orderIndex()
{
    if (m_OrderIndexStale) {
        std::vector<std::pair<int32_t, uint32_t>> byId;
        forEachBody([&](uint32_t id, const Body& body) {
            if (body.autoCollides && !body.boxes.empty())
                byId.emplace_back(body.order, id);
        });
        m_OrderIndex.build(byId);
        m_OrderIndexStale = false;
    }
    return m_OrderIndex;
}

// --- the walk -----------------------------------------------------------------

Vec2 CollisionManager::resolve(uint32_t id, Vec2 delta)
{
    if (isZero(delta))
        return {};
    Body* body = findBody(id);
    if (!body || body->boxes.empty())
        return {};
    return walk(id, *body);
}

Vec2 CollisionManager::moved(uint32_t id, Vec2 delta)
{
    Body* body = record(id);
    if (!body || !body->autoCollides || body->boxes.empty() || isZero(delta))
        return {};
    return walk(id, *body);
}

Vec2 CollisionManager::walk(uint32_t moverId, Body& mover)
{
    // Everything that moved is refiled, the mover last, where it is now: its
    // look at what is near it starts its walk.
    if (!m_Tracking) {
        startTracking();
        enter(0, moverId, mover);
    } else {
        refreshNearby(moverId);
        mover.queued = false;
        enter(0, moverId, mover);
        Frame& first = m_Frames[0];
        fileNearby(moverId, mover, first.nearby);
        first.pos = mover.filedPos;
        first.cells = mover.nearbyCells;
        keepAhead(first, 0);
    }
    // Pushes made in this move; past the limit lower objects are only met as
    // obstacles (each frame checks before resolving one).
    const uint64_t limit = 8 * static_cast<uint64_t>(m_AutoCount) + 64;
    uint64_t pushes = 0;
    std::size_t depth = 0;
    m_PushedTo.clear();

    while (true) {
        Frame& frame = m_Frames[depth];
        if (frame.nearbyAfter != pushes)
            lookAgain(frame, pushes);
        // Walked past ids stay behind the cursor.
        while (frame.nearbyAt < frame.nearby.size() && frame.nearby[frame.nearbyAt] < frame.cursor)
            ++frame.nearbyAt;
        const uint64_t near = frame.nearbyAt < frame.nearby.size() ? frame.nearby[frame.nearbyAt] : kNone;
        uint64_t lower = kNone;
        if (frame.body->autoCollides && pushes < limit) {
            if (frame.lowerAfter != pushes || frame.lower < frame.cursor) {
                frame.lower = nextLower(frame);
                frame.lowerAfter = pushes;
            }
            lower = frame.lower;
        }

        if (lower != kNone && lower <= near) {
            // Resolve the lower object first, as if it had moved too.
            const uint32_t other = static_cast<uint32_t>(lower);
            enter(++depth, other, *findBody(other));
            continue;
        }
        if (near != kNone) {
            examine(frame, static_cast<uint32_t>(near));
            frame.cursor = near + 1;
            continue;
        }

        // This resolution is done: hand its result to the one that asked.
        Vec2 result = frame.found ? frame.result : Vec2{};
        while (true) {
            if (depth == 0) {
                // The caller moves the mover by the result: refile it then.
                if (!isZero(result))
                    queueRefile(moverId, *findBody(moverId));
                // A walk down a long chain of orders leaves no long stack.
                if (m_Frames.size() > kFramesKept) {
                    m_Frames.resize(kFramesKept);
                    m_Frames.shrink_to_fit();
                }
                return result;
            }
            const uint32_t resolved = m_Frames[depth].id;
            Frame& asker = m_Frames[--depth];
            if (!isZero(result)) {
                // Pushed; the asker's own resolution ends with nothing.
                push(resolved, result);
                m_PushedTo.emplace_back(resolved, findBody(resolved)->nearbyCells);
                ++pushes;
                result = {};
                continue;
            }
            // Nothing came of it: the lower object is an ordinary obstacle.
            examine(asker, resolved);
            asker.cursor = static_cast<uint64_t>(resolved) + 1;
            break;
        }
    }
}

void CollisionManager::enter(std::size_t depth, uint32_t id, const Body& body)
{
    if (m_Frames.size() <= depth)
        m_Frames.resize(depth + 1);
    Frame& frame = m_Frames[depth];
    frame.id = id;
    frame.body = &body;
    frame.pos = body.filedPos;
    frame.cursor = 0;
    frame.nearbyAfter = UINT64_MAX;
    frame.lowerAfter = UINT64_MAX;
    frame.found = false;
    frame.best = 0.0f;
    frame.result = {};
}

void CollisionManager::lookAgain(Frame& frame, uint64_t pushes)
{
    // Within a walk only pushes move objects, and a pushed object is
    // refiled at once: what may overlap this one is what it had ahead of it
    // at its last look, and the objects pushed into its cells since (those
    // pushed away are met and found apart). Past many pushes it looks again
    // instead, so that a deep stack of frames does not go through every
    // push once for each.
    constexpr uint64_t kPushesChecked = 64;
    if (frame.nearbyAfter != UINT64_MAX && pushes - frame.nearbyAfter <= kPushesChecked) {
        for (uint64_t push = frame.nearbyAfter; push < pushes; ++push) {
            const auto& [pushed, landed] = m_PushedTo[push];
            if (pushed < frame.cursor || pushed == frame.id || !landed.intersects(frame.cells))
                continue;
            const auto ahead = frame.nearby.begin() + static_cast<std::ptrdiff_t>(frame.nearbyAt);
            const auto at = std::lower_bound(ahead, frame.nearby.end(), pushed);
            if (at == frame.nearby.end() || *at != pushed)
                frame.nearby.insert(at, pushed);
        }
        frame.nearbyAfter = pushes;
        return;
    }
    frame.cells = paddedRange(m_Grid, frame.pos, frame.body->boxes);
    frame.nearby.clear();
    m_Grid.queryPlaced(frame.cells, frame.nearby);
    keepAhead(frame, pushes);
}

void CollisionManager::keepAhead(Frame& frame, uint64_t pushes)
{
    // Only ids still ahead of the walk, in id order.
    frame.nearby.erase(std::remove_if(frame.nearby.begin(), frame.nearby.end(),
                                      [&](uint32_t other) { return other < frame.cursor || other == frame.id; }),
                       frame.nearby.end());
    std::sort(frame.nearby.begin(), frame.nearby.end());
    frame.nearbyAt = 0;
    frame.nearbyAfter = pushes;
}

uint64_t CollisionManager::nextLower(const Frame& frame)
{
    // The objects of lower order whose resolution can change something: those
    // that overlap something at the lowest order that does, and every one of
    // an order between that and this frame's.
    if (m_Overlapping.empty() || frame.cursor > UINT32_MAX)
        return kNone;
    const int32_t lowest = m_Overlapping.begin()->first;
    const int32_t order = frame.body->order;
    if (lowest >= order)
        return kNone;
    uint64_t next = kNone;
    const auto overlapping = m_Overlapping.lower_bound({lowest, static_cast<uint32_t>(frame.cursor)});
    if (overlapping != m_Overlapping.end() && overlapping->first == lowest)
        next = overlapping->second;
    if (lowest + 1 <= order - 1)
        next = std::min(next, orderIndex().next(lowest + 1, order - 1, frame.cursor));
    return next;
}

void CollisionManager::examine(Frame& frame, uint32_t other) const
{
    const Body& otherBody = *findBody(other);
    for (const AABB& a : frame.body->boxes) {
        for (const AABB& b : otherBody.boxes) {
            const Penetration pen = penetration(a, frame.pos, b, otherBody.filedPos);
            if (!pen.hit)
                continue;
            const float len2 = pen.push.x * pen.push.x + pen.push.y * pen.push.y;
            if (!frame.found || len2 < frame.best) {
                frame.found = true;
                frame.best = len2;
                frame.result = pen.push;
            }
        }
    }
}

void CollisionManager::push(uint32_t id, Vec2 by)
{
    const Vec2 pos = m_Positions.position(id);
    // Not written while the scene is inactive.
    m_Positions.setPosition(id, {pos.x + by.x, pos.y + by.y});
    Body& body = *findBody(id);
    stampMove(id, &body);
    listMoved(id, &body);
    // Refiled at once: the walk goes on with it where it is now.
    fileNearby(id, body, m_QueryScratch);
}

} // namespace velmora::collision
