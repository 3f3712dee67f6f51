// ---------------------------------------------------------------------------
// Velmora :: Shapes :: ShapeList (implementation)
// ---------------------------------------------------------------------------
#include "ShapeList.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmora {

namespace {

using types::Vec2;

// Turns lines, rectangles, circles and polygons into coloured triangles appended to m_Vertices.
// The add methods check their arguments first and throw before anything is appended, while a shape
// without extent is dropped silently. Rectangles, circles and polygons build a counter-clockwise
// outline in m_Ring, which is then filled with triangles or handed to band for an outline; a
// filled polygon goes through earClip. m_Ring and m_Scratch are work space shared between calls,
// so nothing may change the ring while band or earClip reads it.
struct Named {
    const char* name;
    float value;
};

// NaN is spelled out here because std::to_string may print its sign on some platforms. Other
// values get six decimals, so 0.5 reads "0.500000".
std::string text(float value)
{
    return std::isnan(value) ? std::string("nan") : std::to_string(value);
}

// Throws at the first bad value in list order, so the message names one argument, as in "[Shapes]
// draw_line(): width is nan, not a finite number."
void requireFinite(const char* call, std::initializer_list<Named> values)
{
    for (const Named& named : values)
        if (!std::isfinite(named.value))
            throw std::invalid_argument(std::string("[Shapes] ") + call + "(): " + named.name + " is "
                                        + text(named.value) + ", not a finite number.");
}

// Run requireFinite on the same values first: NaN < 0 is false, so a NaN would pass here. Zero
// passes, and the callers treat it as a case of its own.
void requireNotNegative(const char* call, std::initializer_list<Named> values)
{
    for (const Named& named : values)
        if (named.value < 0.0f)
            throw std::invalid_argument(std::string("[Shapes] ") + call + "(): " + named.name + " is "
                                        + text(named.value) + "; it must not be negative.");
}

// Channels need only be finite; values below 0 or above 1 are passed on unchanged.
void requireColour(const char* call, const Color& c)
{
    requireFinite(call, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
}

// Twice the signed area of the triangle o, a, b: positive when the path turns left at a, negative
// when it turns right, 0 on a straight line. For (0,0), (1,0), (0,1) it is 1. earClip reads convex
// and reflex corners from this sign.
float cross(Vec2 o, Vec2 a, Vec2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Twice the signed area: positive for a counter-clockwise ring.
double signedArea(const std::vector<Vec2>& ring)
{
    // Summed in double, which holds the product of two floats exactly; in float, a small polygon
    // far from the origin could lose its area to rounding. j trails i and starts at the last
    // point, which closes the ring. A unit square taken counter-clockwise gives 2.
    double sum = 0.0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += static_cast<double>(ring[j].x) * ring[i].y - static_cast<double>(ring[i].x) * ring[j].y;
    return sum;
}

// Whether p lies in the counter-clockwise triangle abc, edges included.
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c)
{
    return cross(a, b, p) >= 0.0f && cross(b, c, p) >= 0.0f && cross(c, a, p) >= 0.0f;
}

} // namespace

// The argument counts vertices to be added, not the total. With 90 held in a capacity of 100,
// asking for 30 needs 120 and reserves 200.
void ShapeList::reserveMore(std::size_t vertices)
{
    // Geometric growth: reserving exactly what one call needs would copy
    // the whole list at every call.
    const std::size_t need = m_Vertices.size() + vertices;
    if (need > m_Vertices.capacity())
        m_Vertices.reserve(std::max(need, m_Vertices.capacity() * 2));
}

// Corners are stored in the order given, so the winding is the caller's choice. No vertices are
// shared between triangles: two triangles making a rectangle take six.
void ShapeList::triangle(Vec2 a, Vec2 b, Vec2 c, const Color& k)
{
    m_Vertices.push_back({a.x, a.y, 0.0f, 0.0f, k.r, k.g, k.b, k.a});
    m_Vertices.push_back({b.x, b.y, 0.0f, 0.0f, k.r, k.g, k.b, k.a});
    m_Vertices.push_back({c.x, c.y, 0.0f, 0.0f, k.r, k.g, k.b, k.a});
}

void ShapeList::addLine(Vec2 from, Vec2 to, float width, const Color& color)
{
    requireFinite("draw_line", {{"x1", from.x}, {"y1", from.y}, {"x2", to.x}, {"y2", to.y}, {"width", width}});
    requireColour("draw_line", color);
    requireNotNegative("draw_line", {{"width", width}});
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Dividing by a zero length would give NaN corners. Finite end points can still overflow when
    // squared (a dx of 1e20 does in float), and such a line is left out without an error.
    if (length == 0.0f || width == 0.0f || !std::isfinite(length))
        return;
    // The line's left normal, scaled to half the width, so the line runs along the middle of its
    // rectangle. From (0,0) to (10,0) with width 2 the offset is (0,1), and the corners a, b, c, d
    // are (0,1), (0,-1), (10,-1), (10,1).
    const float nx = -dy / length * width * 0.5f, ny = dx / length * width * 0.5f;
    const Vec2 a{from.x + nx, from.y + ny}, b{from.x - nx, from.y - ny};
    const Vec2 c{to.x - nx, to.y - ny}, d{to.x + nx, to.y + ny};
    triangle(a, b, c, color);
    triangle(c, d, a, color);
}

void ShapeList::addRect(Vec2 centre, float halfWidth, float halfHeight, const Color& color, float outline,
                        float rotation)
{
    requireFinite("draw_rect", {{"x", centre.x}, {"y", centre.y}, {"half_width", halfWidth},
                                {"half_height", halfHeight}, {"outline", outline}, {"rotation", rotation}});
    requireColour("draw_rect", color);
    requireNotNegative("draw_rect", {{"half_width", halfWidth}, {"half_height", halfHeight}, {"outline", outline}});
    if (halfWidth == 0.0f || halfHeight == 0.0f)
        return;
    const Turn turn = Turn::of(rotation);
    // Counter-clockwise from the bottom-left corner, the order band needs to find the inside.
    const float cornersX[4] = {-halfWidth, halfWidth, halfWidth, -halfWidth};
    const float cornersY[4] = {-halfHeight, -halfHeight, halfHeight, halfHeight};
    m_Ring.resize(4);
    for (int i = 0; i < 4; ++i)
        m_Ring[i] = Vec2{centre.x + cornersX[i] * turn.cosA - cornersY[i] * turn.sinA,
                         centre.y + cornersX[i] * turn.sinA + cornersY[i] * turn.cosA};
    // An outline as wide as the smaller half extent meets itself in the middle, so the rectangle
    // is filled instead: with half extents 3 and 2, any outline from 2 up fills. An inner ring
    // would turn inside out beyond that.
    if (outline == 0.0f || outline >= std::min(halfWidth, halfHeight)) {
        triangle(m_Ring[0], m_Ring[1], m_Ring[2], color);
        triangle(m_Ring[2], m_Ring[3], m_Ring[0], color);
        return;
    }
    band(m_Ring, outline, color);
}

uint32_t ShapeList::autoSegments(float radiusPixels)
{
    // Sides short enough that the middle of each stays within a quarter
    // pixel of the circle: the sagitta r (1 - cos(step / 2)) <= 1/4.
    constexpr uint32_t kFewest = 8, kMost = 4096;
    // Written as a negation so that NaN ends here too. For tiny radii the acos argument below
    // would fall under -1 and give NaN; at exactly 0.25 the formula would ask for only two sides.
    if (!(radiusPixels > 0.25f))
        return kFewest;
    // The sagitta rule solved for the step. A radius of 100 pixels gives acos(0.9975), a step of
    // about 0.1415 and 44.4 sides, rounded up to 45.
    const double step = 2.0 * std::acos(1.0 - 0.25 / static_cast<double>(radiusPixels));
    const double sides = std::ceil(2.0 * 3.14159265358979323846 / step);
    // Clamped while still a double: for a huge radius the step rounds to 0 and the count is
    // infinite, which has no valid conversion to an integer.
    return static_cast<uint32_t>(std::clamp(sides, static_cast<double>(kFewest), static_cast<double>(kMost)));
}

void ShapeList::addCircle(Vec2 centre, float radius, const Color& color, float outline, int64_t segments,
                          float pixelsPerUnit)
{
    requireFinite("draw_circle", {{"x", centre.x}, {"y", centre.y}, {"radius", radius}, {"outline", outline}});
    requireColour("draw_circle", color);
    requireNotNegative("draw_circle", {{"radius", radius}, {"outline", outline}});
    // Checked as a 64-bit value before the cast below, so a negative count is reported rather than
    // wrapping to a huge one.
    if (segments != 0 && (segments < 3 || segments > static_cast<int64_t>(kMaxPoints)))
        throw std::invalid_argument("[Shapes] draw_circle(): segments is " + std::to_string(segments)
                                    + "; it must be 0 (chosen from the radius on screen) or 3 to "
                                    + std::to_string(kMaxPoints) + ".");
    if (radius == 0.0f)
        return;
    // The scale matters only when the count is chosen automatically: radius 50 at 2 pixels per
    // unit counts as 100 pixels. A scale that is zero, negative or NaN is taken as 1.
    const uint32_t sides = segments != 0 ? static_cast<uint32_t>(segments)
                                         : autoSegments(radius * (pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f));
    m_Ring.resize(sides);
    // Each angle is computed from i rather than by adding up steps, so rounding does not build up
    // around the circle.
    const double step = 2.0 * 3.14159265358979323846 / sides;
    for (uint32_t i = 0; i < sides; ++i)
        m_Ring[i] = Vec2{centre.x + radius * static_cast<float>(std::cos(step * i)),
                         centre.y + radius * static_cast<float>(std::sin(step * i))};
    // A fan around the centre, one triangle per side; the modulo joins the last side to the first
    // point. An outline reaching the centre is the same as a filled circle.
    if (outline == 0.0f || outline >= radius) {
        reserveMore(static_cast<std::size_t>(sides) * 3);
        for (uint32_t i = 0; i < sides; ++i)
            triangle(centre, m_Ring[i], m_Ring[(i + 1) % sides], color);
        return;
    }
    band(m_Ring, outline, color);
}

void ShapeList::addPolygon(const std::vector<Vec2>& points, const Color& color, float outline)
{
    if (points.size() < 3 || points.size() > kMaxPoints)
        throw std::invalid_argument("[Shapes] draw_polygon(): points has " + std::to_string(points.size())
                                    + " points; a polygon has 3 to " + std::to_string(kMaxPoints) + ".");
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            throw std::invalid_argument("[Shapes] draw_polygon(): points[" + std::to_string(i) + "] is ("
                                        + text(points[i].x) + ", " + text(points[i].y)
                                        + "), not a pair of finite numbers.");
    requireFinite("draw_polygon", {{"outline", outline}});
    requireColour("draw_polygon", color);
    requireNotNegative("draw_polygon", {{"outline", outline}});

    // Repeated points (the first repeated at the end, too) add nothing.
    m_Ring.clear();
    m_Ring.reserve(points.size());
    // Compares with the last point kept, so only neighbouring repeats go; a place the outline
    // comes back to later stays in the ring.
    for (const Vec2& p : points)
        if (m_Ring.empty() || p.x != m_Ring.back().x || p.y != m_Ring.back().y)
            m_Ring.push_back(p);
    // The ring closes by itself, so a square given as five points, the last equal to the first, is
    // cut back to four. A repeated closing point would leave an edge of length zero, by which band
    // divides.
    while (m_Ring.size() > 1 && m_Ring.front().x == m_Ring.back().x && m_Ring.front().y == m_Ring.back().y)
        m_Ring.pop_back();
    if (m_Ring.size() < 3)
        return;
    // Zero for points on one line, which have nothing to fill. The sign tells the winding.
    const double area = signedArea(m_Ring);
    if (area == 0.0)
        return;
    // Both band and earClip take the left of each edge as the inside, so a clockwise polygon is
    // turned round first.
    if (area < 0.0)
        std::reverse(m_Ring.begin(), m_Ring.end());
    if (outline == 0.0f)
        earClip(m_Ring, color);
    else
        band(m_Ring, outline, color);
}

// Pairs each ring point with one moved inward by `width` and fills the strip between the two
// rings, two triangles per edge. The ring must be counter-clockwise, or the strip grows outward,
// and neighbouring points must differ, as their distance is a divisor.
void ShapeList::band(const std::vector<Vec2>& ring, float width, const Color& color)
{
    const std::size_t n = ring.size();
    std::vector<Vec2> inner(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 prev = ring[(i + n - 1) % n], here = ring[i], next = ring[(i + 1) % n];
        // Inward normals of the two edges meeting here (the inside of a
        // counter-clockwise ring is on the left).
        float ax = here.x - prev.x, ay = here.y - prev.y;
        float bx = next.x - here.x, by = next.y - here.y;
        const float la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
        ax /= la, ay /= la, bx /= lb, by /= lb;
        const float n0x = -ay, n0y = ax, n1x = -by, n1y = bx;
        float mx = n0x + n1x, my = n0y + n1y;
        const float lm = std::sqrt(mx * mx + my * my);
        if (lm < 1e-6f) {
            // The edges turn straight back: step in along the first one's normal.
            mx = n0x, my = n0y;
        } else {
            mx /= lm, my /= lm;
        }
        // The mitre reaches `width` from both edges; very sharp corners are
        // cut at four widths.
        const float along = mx * n0x + my * n0y;
        const float reach = along > 0.25f ? width / along : width * 4.0f;
        inner[i] = Vec2{here.x + mx * reach, here.y + my * reach};
    }
    reserveMore(n * 6);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        triangle(ring[i], ring[j], inner[j], color);
        triangle(inner[j], inner[i], ring[i], color);
    }
}

// Cuts off one convex corner at a time, as a triangle with its two neighbours, until three corners
// remain. Expects a counter-clockwise ring of at least three points.
void ShapeList::earClip(const std::vector<Vec2>& ring, const Color& color)
{
    const uint32_t n = static_cast<uint32_t>(ring.size());
    if (n == 3) {
        triangle(ring[0], ring[1], ring[2], color);
        return;
    }
    // The remaining ring as a linked list (prev and next in m_Scratch), and
    // the reflex corners: only they can lie inside a candidate ear. A corner
    // never turns reflex as ears are cut, so the reflex corners are filed
    // once, in a grid over the polygon's box, and dead ones only skipped: an
    // ear is checked against the corners of the cells its box touches.
    m_Scratch.assign(static_cast<std::size_t>(n) * 2, 0);
    // Both pointers look into m_Scratch, which must not be resized until the last triangle is
    // written.
    uint32_t* prev = m_Scratch.data();
    uint32_t* next = m_Scratch.data() + n;
    for (uint32_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    std::vector<uint8_t> reflex(n, 0);
    std::vector<uint8_t> removed(n, 0);
    std::vector<uint32_t> reflexCorners;
    float minX = ring[0].x, maxX = ring[0].x, minY = ring[0].y, maxY = ring[0].y;
    for (uint32_t i = 0; i < n; ++i) {
        minX = std::min(minX, ring[i].x), maxX = std::max(maxX, ring[i].x);
        minY = std::min(minY, ring[i].y), maxY = std::max(maxY, ring[i].y);
        if (cross(ring[prev[i]], ring[i], ring[next[i]]) < 0.0f) {
            reflex[i] = 1;
            reflexCorners.push_back(i);
        }
    }
    // About one reflex corner per cell if they are spread evenly: 100 of them give a 10 by 10
    // grid. A convex polygon gets a single empty cell; the cap limits the grid to about a million
    // cells.
    const uint32_t side = static_cast<uint32_t>(
        std::clamp(std::sqrt(static_cast<double>(reflexCorners.size())), 1.0, 1024.0));
    const float cellsPerX = maxX > minX ? static_cast<float>(side) / (maxX - minX) : 0.0f;
    const float cellsPerY = maxY > minY ? static_cast<float>(side) / (maxY - minY) : 0.0f;
    // The box's far edge would land one cell too far and is pulled back: over 0 to 10 with four
    // cells, x = 10 gives 4, then 3. Filing and lookup share this mapping, so a corner within an
    // ear's box is always in a cell that gets searched.
    const auto cellX = [&](float x) {
        return std::min(side - 1, static_cast<uint32_t>(std::max(0.0f, (x - minX) * cellsPerX)));
    };
    const auto cellY = [&](float y) {
        return std::min(side - 1, static_cast<uint32_t>(std::max(0.0f, (y - minY) * cellsPerY)));
    };
    // The cells as one array: cell c's corners are cellItems[cellStart[c] .. cellStart[c + 1]).
    std::vector<uint32_t> cellStart(static_cast<std::size_t>(side) * side + 1, 0);
    std::vector<uint32_t> cellItems(reflexCorners.size());
    // Counts go one slot late so that the running sum turns them into start positions: counts 2,
    // 0, 1 become 0, 2, 2, 3.
    for (const uint32_t r : reflexCorners)
        ++cellStart[cellY(ring[r].y) * side + cellX(ring[r].x) + 1];
    for (std::size_t c = 1; c < cellStart.size(); ++c)
        cellStart[c] += cellStart[c - 1];
    {
        // A copy serves as the write positions, since cellStart must keep the starts for the
        // lookups.
        std::vector<uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
        for (const uint32_t r : reflexCorners)
            cellItems[fill[cellY(ring[r].y) * side + cellX(ring[r].x)]++] = r;
    }

    // -1: not an ear; 0: a corner on a straight line (cut without a
    // triangle); 1: an ear.
    auto earOf = [&](uint32_t i) {
        const uint32_t a = prev[i], c = next[i];
        const float turn = cross(ring[a], ring[i], ring[c]);
        if (turn == 0.0f)
            return 0;
        if (turn < 0.0f)
            return -1;
        const Vec2 pa = ring[a], pi = ring[i], pc = ring[c];
        const uint32_t x0 = cellX(std::min({pa.x, pi.x, pc.x})), x1 = cellX(std::max({pa.x, pi.x, pc.x}));
        const uint32_t y0 = cellY(std::min({pa.y, pi.y, pc.y})), y1 = cellY(std::max({pa.y, pi.y, pc.y}));
        for (uint32_t y = y0; y <= y1; ++y)
            for (uint32_t x = x0; x <= x1; ++x)
                for (uint32_t k = cellStart[y * side + x]; k < cellStart[y * side + x + 1]; ++k) {
                    const uint32_t r = cellItems[k];
                    // The grid is never updated, so corners cut or straightened since it was
                    // filled are passed over here, as are the candidate's own three.
                    if (!reflex[r] || removed[r] || r == a || r == i || r == c)
                        continue;
                    const Vec2 p = ring[r];
                    // A corner at the same place as one of the ear's does not block it.
                    if ((p.x == pa.x && p.y == pa.y) || (p.x == pc.x && p.y == pc.y))
                        continue;
                    if (inTriangle(p, pa, pi, pc))
                        return -1;
                }
        return 1;
    };

    // A ring of n corners gives at most n - 2 triangles; straight corners cut without one make it
    // fewer.
    reserveMore(static_cast<std::size_t>(n - 2) * 3);
    uint32_t remaining = n;
    uint32_t current = 0;
    uint32_t misses = 0;
    while (remaining > 3) {
        // A full turn without an ear: the ring crosses itself; the current
        // corner is cut anyway, so it ends.
        const int ear = misses >= remaining ? 1 : earOf(current);
        if (ear < 0) {
            current = next[current];
            ++misses;
            continue;
        }
        const uint32_t a = prev[current], c = next[current];
        if (ear > 0)
            triangle(ring[a], ring[current], ring[c], color);
        removed[current] = 1;
        reflex[current] = 0; // reflex only when stuck
        next[a] = c;
        prev[c] = a;
        --remaining;
        misses = 0;
        // Cutting a corner changes the angle only at its two neighbours, so no other flag needs
        // another look.
        for (const uint32_t k : {a, c})
            if (reflex[k] && cross(ring[prev[k]], ring[k], ring[next[k]]) >= 0.0f)
                reflex[k] = 0;
        // Steps back to the neighbour whose angle just changed. A convex hexagon loses corners 0,
        // 5 and 4 in turn, leaving 1, 2 and 3 for the final triangle, four in all.
        current = a;
    }
    triangle(ring[prev[current]], ring[current], ring[next[current]], color);
}

} // namespace velmora
