// ---------------------------------------------------------------------------
// Velmora :: Collision :: CollisionManager (implementation)
// ---------------------------------------------------------------------------
#include "CollisionManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velmora::collision {

using types::Vec2;

namespace {

AABB worldBox(const AABB& local, Vec2 pos)
{
    return AABB{{pos.x + local.pos.x, pos.y + local.pos.y}, local.width, local.height};
}

bool isZero(Vec2 v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

// The smallest box around all the world boxes of an object at p.
AABB boundsOf(const std::vector<AABB>& boxes, Vec2 p)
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

// The cells of an object's boxes for push-out, padded by far more than float
// rounding can move an edge: any pair the exact overlap test could find
// shares a cell. NaN boxes push nothing and are left out.
CellRange paddedRange(const SpatialGrid& grid, Vec2 pos, const std::vector<AABB>& boxes)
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

} // namespace

const std::vector<AABB>* CollisionManager::findBoxes(uint32_t id) const
{
    const auto found = m_Boxes.find(id);
    return found == m_Boxes.end() ? nullptr : &found->second;
}

const int32_t* CollisionManager::findAutoOrder(uint32_t id) const
{
    const auto found = m_AutoOrders.find(id);
    return found == m_AutoOrders.end() ? nullptr : &found->second;
}

void CollisionManager::addBox(uint32_t id, const AABB& box)
{
    std::vector<AABB>& boxes = m_Boxes[id];
    if (boxes.empty() && m_AutoOrders.count(id))
        m_LowerOrderCache.clear();
    boxes.push_back(box);
}

void CollisionManager::markMoved(uint32_t id)
{
    // Sprites without boxes move all the time and concern no grid.
    if (m_Boxes.count(id) || m_Grid.contains(id))
        record(id);
}

void CollisionManager::record(uint32_t id)
{
    // Listed once per grid update: the entry remembers the update it was
    // listed for, so steady movers allocate nothing here.
    const auto [entry, first] = m_MovedIn.try_emplace(id, m_GridUpdates);
    if (first || entry->second != m_GridUpdates) {
        entry->second = m_GridUpdates;
        m_Moved.push_back(id);
        // Only a drawn scene updates its grid; in one that is not, objects
        // that came and went would pile up here.
        if (m_Moved.size() > 2 * (m_Boxes.size() + m_Grid.m_ObjectCells.size()) + 64)
            dropVanishedMoves();
    }
    if (m_NearbyBuilt) {
        m_NearbyStale.push_back(id);
        // Boxes moved over and over with no push-out in between: cheaper to
        // refile everything at the next push-out than to keep the list.
        if (m_NearbyStale.size() > 2 * m_Boxes.size() + 64) {
            m_NearbyBuilt = false;
            m_NearbyStale.clear();
        }
    }
}

void CollisionManager::dropVanishedMoves()
{
    // An id without boxes that is not filed in the grid needs no grid work:
    // the update would only forget it. Everything else keeps its place.
    std::size_t write = 0;
    for (uint32_t id : m_Moved) {
        if (m_Boxes.count(id) || m_Grid.contains(id))
            m_Moved[write++] = id;
        else
            m_MovedIn.erase(id);
    }
    m_Moved.resize(write);
}

void CollisionManager::setAutoOrder(uint32_t id, int32_t order)
{
    m_AutoOrders[id] = order;
    m_LowerOrderCache.clear();
}

void CollisionManager::remove(uint32_t id)
{
    if (m_AutoOrders.erase(id))
        m_LowerOrderCache.clear();
    m_Hits.erase(id);
    m_Boxes.erase(id);
    m_SettledAt.erase(id);
    if (m_NearbyBuilt)
        m_Nearby.remove(id);
    markMoved(id);
}

AABB CollisionManager::getBounds(uint32_t id) const
{
    const std::vector<AABB>& boxes = m_Boxes.at(id);
    return boundsOf(boxes, m_Positions.position(id));
}

Hit CollisionManager::collidesWith(uint32_t idA, uint32_t idB) const
{
    const std::vector<AABB>* boxesA = findBoxes(idA);
    const std::vector<AABB>* boxesB = findBoxes(idB);
    if (!boxesA || !boxesB)
        throw std::runtime_error("[Collision Manager] Cannot check for collision between the two objects, at least "
                                 "one has no collision bounds");
    const Vec2 posA = m_Positions.position(idA);
    const Vec2 posB = m_Positions.position(idB);
    for (const AABB& a : *boxesA) {
        for (const AABB& b : *boxesB) {
            const Hit hit = hitTest(worldBox(a, posA), worldBox(b, posB));
            if (hit.collision)
                return hit;
        }
    }
    return Hit{};
}

std::vector<Hit> CollisionManager::isColliding(uint32_t id)
{
    const std::vector<AABB>& boxes = m_Boxes.at(id);
    const Vec2 pos = m_Positions.position(id);
    const AABB bounds = boundsOf(boxes, pos);
    if (m_HitsFrame != s_Frame) {
        // A frame began without our beginFrame (the scene is not drawn).
        for (auto& entry : m_Hits)
            entry.second.clear();
        m_HitsFrame = s_Frame;
    }
    std::vector<Hit>& hits = m_Hits[id];

    m_QueryScratch.clear();
    m_Grid.query(bounds, m_QueryScratch);
    for (uint32_t other : m_QueryScratch) {
        if (other == id)
            continue;
        const std::vector<AABB>* otherBoxes = findBoxes(other);
        if (!otherBoxes)
            continue;
        const Vec2 otherPos = m_Positions.position(other);
        bool found = false;
        for (const AABB& a : boxes) {
            for (const AABB& b : *otherBoxes) {
                const Hit hit = hitTest(worldBox(a, pos), worldBox(b, otherPos));
                if (hit.collision) {
                    hits.push_back(hit);
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    if (hits.empty())
        return {Hit{}};
    return hits;
}

Vec2 CollisionManager::resolve(uint32_t id, Vec2 delta)
{
    const auto boxes = m_Boxes.find(id);
    if (boxes == m_Boxes.end())
        return {};
    // Positions have changed since the last push-out: nothing settled before
    // is known to be settled now.
    ++m_State;
    return resolveAt(id, delta, 0, boxes->second, findAutoOrder(id));
}

Vec2 CollisionManager::moved(uint32_t id, Vec2 delta)
{
    // markMoved, then resolve for an auto-colliding object, with one lookup
    // of each record: this runs for every move of every object.
    if (m_Boxes.empty() && m_Grid.m_ObjectCells.empty())
        return {}; // a scene without collision
    const auto boxes = m_Boxes.find(id);
    if (boxes == m_Boxes.end()) {
        if (m_Grid.contains(id))
            record(id);
        return {}; // no boxes: nothing to push out
    }
    record(id);
    const int32_t* order = findAutoOrder(id);
    if (!order)
        return {};
    ++m_State;
    return resolveAt(id, delta, 0, boxes->second, order);
}

Vec2 CollisionManager::resolveAt(uint32_t id, Vec2 delta, std::size_t depth, const std::vector<AABB>& boxes,
                                 const int32_t* order)
{
    if (isZero(delta))
        return {};
    // Push-out never adds or removes boxes, so the lists stay put meanwhile.
    const Vec2 pos = m_Positions.position(id);

    // Fixed obstacles near the mover: objects without an order and those of
    // an equal or higher order. Nothing of those moves during this push-out
    // (only lower orders get pushed), so one look suffices.
    refreshNearby(id, boxes, pos);
    if (m_Scratch.size() <= depth)
        m_Scratch.emplace_back();
    std::vector<uint32_t>& nearby = m_Scratch[depth];
    nearby.clear();
    // Every auto-colliding object of a lower order gets its turn, wherever it
    // is: the first one that comes out of its own push-out moved ends this
    // one.
    static const std::vector<uint32_t> s_None;
    const std::vector<uint32_t>& lower = order ? lowerOrderIds(*order) : s_None;

    m_Nearby.queryRange(paddedRange(m_Nearby, pos, boxes), nearby);
    nearby.erase(std::remove_if(nearby.begin(), nearby.end(),
                                [&](uint32_t other) {
                                    if (other == id)
                                        return true;
                                    if (lower.empty())
                                        return false;
                                    const int32_t* otherOrder = findAutoOrder(other);
                                    return otherOrder && *otherOrder < *order;
                                }),
                 nearby.end());
    std::sort(nearby.begin(), nearby.end());

    bool found = false;
    float best = 0.0f;
    Vec2 result{};
    const auto examine = [&](uint32_t other) {
        const std::vector<AABB>& otherBoxes = m_Boxes.find(other)->second;
        const Vec2 otherPos = m_Positions.position(other);
        for (const AABB& a : boxes) {
            for (const AABB& b : otherBoxes) {
                const Penetration pen = penetration(a, pos, b, otherPos);
                if (!pen.hit)
                    continue;
                const float len2 = pen.push.x * pen.push.x + pen.push.y * pen.push.y;
                if (!found || len2 < best) {
                    found = true;
                    best = len2;
                    result = pen.push;
                }
            }
        }
    };

    // Both lists ascend by id: walking them merged visits objects in id
    // order, which decides which lower object goes first and which of two
    // equal pushes wins.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < nearby.size() || j < lower.size()) {
        if (j == lower.size() || (i < nearby.size() && nearby[i] < lower[j])) {
            examine(nearby[i++]);
            continue;
        }
        const uint32_t other = lower[j++];
        const auto settled = m_SettledAt.find(other);
        if (settled == m_SettledAt.end() || settled->second != m_State) {
            const uint64_t before = m_State;
            const Vec2 push = resolveAt(other, {-delta.x, -delta.y}, depth + 1, m_Boxes.find(other)->second,
                                        findAutoOrder(other));
            if (!isZero(push)) {
                ++m_State;
                const Vec2 otherPos = m_Positions.position(other);
                // Not written while the scene is inactive.
                m_Positions.setPosition(other, {otherPos.x + push.x, otherPos.y + push.y});
                markMoved(other);
                return {};
            }
            if (m_State == before)
                m_SettledAt[other] = before;
        }
        examine(other);
    }
    // The caller moves the mover by the result: refile it then.
    if (!isZero(result) && m_NearbyBuilt)
        m_NearbyStale.push_back(id);
    return result;
}

const std::vector<uint32_t>& CollisionManager::lowerOrderIds(int32_t order)
{
    const auto [entry, inserted] = m_LowerOrderCache.try_emplace(order);
    if (inserted) {
        for (const auto& [id, otherOrder] : m_AutoOrders)
            if (otherOrder < order && m_Boxes.count(id))
                entry->second.push_back(id);
        std::sort(entry->second.begin(), entry->second.end());
    }
    return entry->second;
}

void CollisionManager::fileNearby(uint32_t id)
{
    const std::vector<AABB>& boxes = m_Boxes.find(id)->second;
    const Vec2 pos = m_Positions.position(id);
    // Order within a cell means nothing here: candidates are sorted by id.
    m_Nearby.refile(id, paddedRange(m_Nearby, pos, boxes), false);
}

void CollisionManager::refreshNearby(uint32_t moverId, const std::vector<AABB>& moverBoxes, Vec2 moverPos)
{
    if (!m_NearbyBuilt) {
        m_Nearby.clear();
        for (const auto& entry : m_Boxes)
            fileNearby(entry.first);
        m_NearbyStale.clear();
        m_NearbyBuilt = true;
        return;
    }
    for (uint32_t id : m_NearbyStale) {
        if (id == moverId) // usually the only one, and its record is at hand
            m_Nearby.refile(id, paddedRange(m_Nearby, moverPos, moverBoxes), false);
        else if (m_Boxes.count(id))
            fileNearby(id);
        else
            m_Nearby.remove(id);
    }
    m_NearbyStale.clear();
}

uint64_t CollisionManager::s_Frame = 0;

void CollisionManager::beginFrame()
{
    // Emptied rather than erased: the lists keep their storage for the next
    // frame's queries.
    for (auto& entry : m_Hits)
        entry.second.clear();
    m_HitsFrame = s_Frame;
    updateGrid();
}

void CollisionManager::updateGrid()
{
    if (m_GridBuilt) {
        // Each moved id taken out and filed again in turn: every cell ends
        // with its unmoved ids in their order, then the moved ones in the
        // order they moved, exactly as taking all of them out first and
        // filing them again would leave it.
        for (uint32_t id : m_Moved) {
            const std::vector<AABB>* boxes = findBoxes(id);
            if (boxes && !boxes->empty()) {
                m_Grid.refile(id, m_Grid.cellRange(boundsOf(*boxes, m_Positions.position(id))), true);
            } else {
                m_Grid.remove(id);
                m_MovedIn.erase(id); // gone for good
            }
        }
        m_Moved.clear();
        ++m_GridUpdates;
        return;
    }
    // First build: everything with boxes, in id (spawn) order. The ids moved
    // so far stay listed and are refiled, unchanged, at the next update.
    m_Grid.clear();
    std::vector<uint32_t> ids;
    ids.reserve(m_Boxes.size());
    for (const auto& [id, boxes] : m_Boxes)
        if (!boxes.empty())
            ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (uint32_t id : ids)
        m_Grid.insert(id, getBounds(id));
    m_GridBuilt = true;
}

void CollisionManager::clear()
{
    m_Boxes.clear();
    m_AutoOrders.clear();
    m_Hits.clear();
    m_Grid.clear();
    m_Moved.clear();
    m_MovedIn.clear();
    m_GridBuilt = false;
    m_Nearby.clear();
    m_NearbyStale.clear();
    m_NearbyBuilt = false;
    m_LowerOrderCache.clear();
    m_SettledAt.clear();
}

} // namespace velmora::collision
