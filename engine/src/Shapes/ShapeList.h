// ---------------------------------------------------------------------------
// Velmora :: Shapes :: ShapeList
//
// One layer's shapes of one frame (a scene's in world units, a UI layer's in
// framebuffer pixels), kept as the triangles that draw them, in call order:
// each call is turned into triangles at once, so drawing is one copy of the
// list. The list is emptied once it has been drawn.
//
// Every call checks all of its input before it adds anything and throws
// std::invalid_argument naming the argument that is wrong: a NaN or
// infinity, a negative size, a polygon of fewer than 3 or more than
// kMaxPoints points.
// ---------------------------------------------------------------------------
#pragma once

#include "Types/DrawData.h"
#include "Types/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// One corner of a shape's triangle: position and colour. The same layout as
// a sprite's vertex (its texture coordinate unused), so the object programs
// draw shapes too.
struct ShapeVertex {
    float x, y;
    float u, v;
    float r, g, b, a;
};

class ShapeList {
public:
    static constexpr std::size_t kMaxPoints = 1000000;

    // A band `width` wide centred on the segment, square ends flush with
    // its end points. A line of length or width 0 draws nothing.
    void addLine(types::Vec2 from, types::Vec2 to, float width, const Color& color);
    // A rectangle of half extents (halfWidth, halfHeight) about its centre,
    // turned `rotation` degrees counter-clockwise; filled when outline is 0,
    // else a border `outline` wide inside its edges.
    void addRect(types::Vec2 centre, float halfWidth, float halfHeight, const Color& color, float outline,
                 float rotation);
    // A circle as a regular polygon of `segments` sides (at least 3), filled
    // or as a ring `outline` wide inside its edge. `segments` 0 chooses
    // enough sides for the edge to stay within a quarter pixel of the true
    // circle at `pixelsPerUnit`.
    void addCircle(types::Vec2 centre, float radius, const Color& color, float outline, int64_t segments,
                   float pixelsPerUnit);
    // A simple polygon, convex or not, in either winding; filled by ear
    // clipping, or a border `outline` wide inside its edges.
    void addPolygon(const std::vector<types::Vec2>& points, const Color& color, float outline);

    const std::vector<ShapeVertex>& vertices() const { return m_Vertices; }
    bool empty() const { return m_Vertices.empty(); }
    // Forgets the shapes, keeping the memory for the next frame.
    void clear() { m_Vertices.clear(); }

    // The side count addCircle chooses for a radius of this many pixels.
    static uint32_t autoSegments(float radiusPixels);

private:
    void reserveMore(std::size_t vertices);
    void triangle(types::Vec2 a, types::Vec2 b, types::Vec2 c, const Color& color);
    // A closed band `width` wide inside the closed outline `ring` (wound
    // counter-clockwise), with mitred corners.
    void band(const std::vector<types::Vec2>& ring, float width, const Color& color);
    // Triangles filling the counter-clockwise simple polygon `ring`.
    void earClip(const std::vector<types::Vec2>& ring, const Color& color);

    std::vector<ShapeVertex> m_Vertices;
    std::vector<types::Vec2> m_Ring;       // scratch outlines, reused
    std::vector<uint32_t> m_Scratch;       // scratch indices, reused
};

} // namespace velmora
