// ---------------------------------------------------------------------------
// Velmora :: Collision :: CollisionManager (implementation): the records,
// the queries and the is_colliding grid. Push-out is in PushOut.cpp.
// ---------------------------------------------------------------------------
#include "CollisionManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <limits>
#include <stdexcept>
#include <string>

namespace velmora::collision {

using types::Vec2;

namespace {

AABB worldBox(const AABB& local, Vec2 pos)
{
    return AABB{{pos.x + local.pos.x, pos.y + local.pos.y}, local.width, local.height};
}

// The smallest box around all the world boxes of an object at p.
AABB boundsOf(const BoxList& boxes, Vec2 p)
{
    float minX = std::numeric_limits<float>::infinity();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    for (const AABB& box : boxes) {
        minX = std::min(minX, p.x + box.pos.x - box.width);
        maxX = std::max(maxX, p.x + box.pos.x + box.width);
        minY = std::min(minY, p.y + box.pos.y - box.height);
        maxY = std::max(maxY, p.y + box.pos.y + box.height);
    }
    return AABB{{(minX + maxX) * 0.5f, (minY + maxY) * 0.5f}, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f};
}

// The first touching pair of boxes of two objects, in the order their boxes
// were added; the empty hit when none touch.
Hit firstHit(const BoxList& boxesA, Vec2 posA, const BoxList& boxesB, Vec2 posB)
{
    for (const AABB& a : boxesA) {
        for (const AABB& b : boxesB) {
            const Hit hit = hitTest(worldBox(a, posA), worldBox(b, posB));
            if (hit.collision)
                return hit;
        }
    }
    return Hit{};
}

} // namespace

CollisionManager::Body& CollisionManager::bodyOf(uint32_t id)
{
    if (Body* body = findBody(id))
        return *body;
    // Each step undone when a later one runs out of memory: then nothing
    // has changed.
    Body& fresh = m_Bodies.emplace_back();
    try {
        m_BodyIds.emplace_back() = id;
        try {
            m_BodyIndex.set(id, static_cast<uint32_t>(m_Bodies.size() - 1));
        } catch (...) {
            m_BodyIds.pop_back();
            throw;
        }
    } catch (...) {
        m_Bodies.pop_back();
        throw;
    }
    if (const uint64_t* stamp = m_FirstMoves.find(id)) {
        fresh.firstMove = *stamp;
        m_FirstMoves.erase(id);
    }
    return fresh;
}

void CollisionManager::dropBody(uint32_t id) noexcept
{
    const uint32_t* found = m_BodyIndex.find(id);
    if (!found)
        return;
    const uint32_t at = *found;
    const uint32_t last = static_cast<uint32_t>(m_Bodies.size() - 1);
    if (at != last) {
        m_Bodies[at] = std::move(m_Bodies[last]);
        m_BodyIds[at] = m_BodyIds[last];
        *m_BodyIndex.find(m_BodyIds[at]) = at;
    }
    // After a wave of short-lived objects, the chunks go with them.
    m_Bodies.pop_back();
    m_BodyIds.pop_back();
    m_BodyIndex.erase(id);
}

const BoxList* CollisionManager::findBoxes(uint32_t id) const
{
    const Body* body = findBody(id);
    return body && !body->boxes.empty() ? &body->boxes : nullptr;
}

const BoxList& CollisionManager::boxesOf(uint32_t id) const
{
    const BoxList* boxes = findBoxes(id);
    if (!boxes)
        throw std::out_of_range("[Collision Manager] Object " + std::to_string(id) + " has no collision box");
    return *boxes;
}

const int32_t* CollisionManager::findAutoOrder(uint32_t id) const
{
    const Body* body = findBody(id);
    return body && body->autoCollides ? &body->order : nullptr;
}

const std::vector<Hit>* CollisionManager::findHits(uint32_t id) const
{
    const Body* body = findBody(id);
    if (!body || body->hitList == kNoHitList || m_HitLists[body->hitList].empty())
        return nullptr;
    return &m_HitLists[body->hitList];
}

void CollisionManager::addBox(uint32_t id, const AABB& box)
{
    Body& body = bodyOf(id);
    // Push-out's counts were made with the boxes as they were.
    if (body.filed)
        unfileNearby(id, body);
    if (body.boxes.empty() && body.autoCollides)
        ordersChanged();
    // A negative half extent would make the box's cells an empty range while
    // the box tests still count it: take its size instead.
    body.boxes.push_back(AABB{box.pos, std::fabs(box.width), std::fabs(box.height)});
    if (m_Tracking)
        queueRefile(id, body);
}

void CollisionManager::markMoved(uint32_t id)
{
    record(id);
}

CollisionManager::Body* CollisionManager::record(uint32_t id)
{
    Body* body = findBody(id);
    stampMove(id, body);
    if (body || m_Grid.contains(id))
        listMoved(id, body);
    if (body && m_Tracking)
        queueRefile(id, *body);
    return body;
}

void CollisionManager::stampMove(uint32_t id, Body* body)
{
    // Every move is stamped, sprites without boxes included: one of them may
    // get a box before the next frame, and then takes its place in the grid
    // by its first move, as if it had been listed then.
    const uint64_t* stamp = body ? &body->firstMove : m_FirstMoves.find(id);
    if (stamp && (*stamp >> 32) == m_GridUpdates)
        return;
    const uint64_t now = (m_GridUpdates << 32) | m_MoveSequence++;
    if (body)
        body->firstMove = now;
    else
        m_FirstMoves.set(id, now);
}

void CollisionManager::listMoved(uint32_t id, Body* body)
{
    // Ids listed late (a first box after an earlier move) are put back in
    // their order at the update. (Ids without a record are gone: they only
    // leave the grid, and their place does not matter.)
    if (body) {
        if (body->listedFor == m_GridUpdates)
            return;
        body->listedFor = m_GridUpdates;
        if (body->firstMove < m_LastListed)
            m_MovedUnsorted = true;
        m_LastListed = std::max(m_LastListed, body->firstMove);
    }
    m_Moved.push_back(id);
    // Only a drawn scene updates its grid; in one that is not, objects that
    // came and went would pile up here.
    if (m_Moved.size() > 2 * (m_Bodies.size() + m_Grid.m_ObjectCells.size()) + 64)
        dropVanishedMoves();
}

void CollisionManager::dropVanishedMoves()
{
    // An id without a record that is not filed in the grid needs no grid
    // work: the update would only forget it. Everything else keeps its place.
    std::size_t write = 0;
    for (uint32_t id : m_Moved)
        if (hasBody(id) || m_Grid.contains(id))
            m_Moved[write++] = id;
    m_Moved.resize(write);
}

void CollisionManager::setAutoOrder(uint32_t id, int32_t order)
{
    Body& body = bodyOf(id);
    if (body.autoCollides && body.order == order)
        return;
    const bool overlapping = body.autoCollides && body.filed && body.overlaps > 0;
    if (overlapping)
        m_Overlapping.erase({body.order, id});
    if (!body.autoCollides)
        ++m_AutoCount;
    body.order = order;
    body.autoCollides = true;
    if (!body.boxes.empty())
        ordersChanged();
    if (body.filed && body.overlaps > 0)
        m_Overlapping.insert({order, id});
}

void CollisionManager::remove(uint32_t id)
{
    Body* body = findBody(id);
    const bool listed = body && body->listedFor == m_GridUpdates;
    // The grid lets go of it at the next frame, from the moved list. Room on
    // that list is made first: a removal either completes or changes
    // nothing (taking back its overlaps asks the grid before it changes a
    // count).
    const bool unlists = !listed && m_Grid.contains(id);
    if (unlists && m_Moved.size() == m_Moved.capacity())
        m_Moved.reserve(std::max<std::size_t>(16, m_Moved.capacity() * 2));
    if (body) {
        if (body->filed)
            unfileNearby(id, *body);
        if (body->autoCollides) {
            --m_AutoCount;
            if (!body->boxes.empty())
                ordersChanged();
        }
        releaseHitList(*body);
        dropBody(id);
    }
    m_FirstMoves.erase(id);
    if (unlists)
        listMoved(id, nullptr);
}

AABB CollisionManager::getBounds(uint32_t id) const
{
    const BoxList& boxes = boxesOf(id);
    return boundsOf(boxes, m_Positions.position(id));
}

Hit CollisionManager::collidesWith(uint32_t idA, uint32_t idB) const
{
    const BoxList* boxesA = findBoxes(idA);
    const BoxList* boxesB = findBoxes(idB);
    if (!boxesA || !boxesB)
        throw std::runtime_error("[Collision Manager] Cannot check for collision between the two objects, at least "
                                 "one has no collision bounds");
    return firstHit(*boxesA, m_Positions.position(idA), *boxesB, m_Positions.position(idB));
}

std::vector<Hit> CollisionManager::isColliding(uint32_t id)
{
    const BoxList& boxes = boxesOf(id);
    const Vec2 pos = m_Positions.position(id);
    const AABB bounds = boundsOf(boxes, pos);
    // A frame began without our beginFrame (the scene is not drawn).
    if (m_HitsFrame != s_Frame)
        clearHits();
    Body& body = *findBody(id);

    m_QueryScratch.clear();
    m_Grid.query(bounds, m_QueryScratch);
    for (uint32_t other : m_QueryScratch) {
        if (other == id)
            continue;
        const Body* otherBody = findBody(other);
        if (!otherBody || otherBody->boxes.empty())
            continue;
        // Push-out's view is where the object is unless it moved since
        // (then it waits to be refiled): read there, the object's own
        // record answers without a look at the sprite.
        const Vec2 otherPos = otherBody->filed && !otherBody->queued ? otherBody->filedPos
                                                                     : m_Positions.position(other);
        const Hit hit = firstHit(boxes, pos, otherBody->boxes, otherPos);
        if (!hit.collision)
            continue;
        if (body.hitList == kNoHitList) {
            // The id's first hit this frame: a list, listed to be given back.
            if (m_FreeHitLists.empty()) {
                if (m_FreeHitLists.capacity() <= m_HitLists.size())
                    m_FreeHitLists.reserve(std::max<std::size_t>(16, 2 * m_FreeHitLists.capacity()));
                m_HitLists.emplace_back();
                m_FreeHitLists.push_back(static_cast<uint32_t>(m_HitLists.size() - 1));
            }
            m_HitsWritten.push_back(id);
            body.hitList = m_FreeHitLists.back();
            m_FreeHitLists.pop_back();
        }
        m_HitLists[body.hitList].push_back(hit);
    }
    if (body.hitList == kNoHitList || m_HitLists[body.hitList].empty())
        return {Hit{}};
    return m_HitLists[body.hitList];
}

void CollisionManager::clearHits()
{
    // Emptied rather than dropped: the lists keep their storage for the next
    // frame's queries. Only those written since are touched.
    for (uint32_t id : m_HitsWritten)
        if (Body* body = findBody(id))
            releaseHitList(*body);
    m_HitsWritten.clear();
    m_HitsFrame = s_Frame;
}

void CollisionManager::releaseHitList(Body& body) noexcept
{
    if (body.hitList == kNoHitList)
        return;
    m_HitLists[body.hitList].clear();
    m_FreeHitLists.push_back(body.hitList);
    body.hitList = kNoHitList;
}

uint64_t CollisionManager::s_Frame = 0;

void CollisionManager::beginFrame()
{
    clearHits();
    updateGrid();
}

void CollisionManager::updateGrid()
{
    if (!m_GridBuilt) {
        // First build: everything with boxes, in id (spawn) order. The ids
        // moved so far stay listed and are refiled, unchanged, at the next
        // update.
        m_Grid.clearFiled();
        forEachBody([&](uint32_t id, const Body& body) {
            if (!body.boxes.empty())
                m_Grid.insert(id, boundsOf(body.boxes, m_Positions.position(id)));
        });
        m_GridBuilt = true;
        return;
    }
    if (m_MovedUnsorted) {
        // Back into the order of first moves. Ids without a stamp are gone
        // and only leave the grid, which no order changes.
        const auto stampOf = [&](uint32_t id) {
            const Body* body = findBody(id);
            return body ? body->firstMove : 0;
        };
        std::stable_sort(m_Moved.begin(), m_Moved.end(),
                         [&](uint32_t a, uint32_t b) { return stampOf(a) < stampOf(b); });
        m_MovedUnsorted = false;
    }
    // Each moved id taken out and filed again in turn: every cell ends with
    // its unmoved ids in their order, then the moved ones in the order they
    // first moved, exactly as taking all of them out first and filing them
    // again would leave it.
    for (uint32_t id : m_Moved) {
        const BoxList* boxes = findBoxes(id);
        if (boxes)
            m_Grid.refile(id, m_Grid.cellRange(boundsOf(*boxes, m_Positions.position(id))), true);
        else
            m_Grid.remove(id);
    }
    m_Moved.clear();
    ++m_GridUpdates;
    m_MoveSequence = 0;
    m_LastListed = 0;
}

void CollisionManager::clear()
{
    m_Bodies.clear();
    m_BodyIds.clear();
    m_BodyIndex.clear();
    m_AutoCount = 0;
    m_HitsWritten.clear();
    m_HitLists.clear();
    m_FreeHitLists.clear();
    m_Grid.clear();
    m_Moved.clear();
    m_GridBuilt = false;
    m_FirstMoves.clear();
    m_LastListed = 0;
    m_MovedUnsorted = false;
    m_Tracking = false;
    m_Refile.clear();
    m_Overlapping.clear();
    m_OrderIndex.clear();
    m_OrderIndexStale = true;
}

} // namespace velmora::collision
