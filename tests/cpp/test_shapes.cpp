// ---------------------------------------------------------------------------
// Velmora :: tests :: shape lists
//
// The triangles a shape call leaves, checked by what they cover: the area
// they sum to and whether sample points fall inside; and what drawing them
// asks of OpenGL, counted through the GL spy.
// ---------------------------------------------------------------------------
#include "GLSpy.h"
#include "GLTestContext.h"

#include "Shapes/ShapeList.h"
#include "Shapes/ShapeRenderer.h"

#include <glm/mat4x4.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {
namespace {

using types::Vec2;

// Shape calls append triangles to a ShapeList, and these tests read them back through vertices()
// as a flat run of three corners per triangle. Two measures work as a pair: coveredArea sums the
// triangles' sizes, and coverCount tells how many of them lie over a sample point, so gaps,
// overlaps and spills show up without fixing how a shape is cut. Invalid arguments must throw and
// leave the list as it was, while shapes without area are accepted and add nothing. The last test
// hands filled lists to a ShapeRenderer in the order upload, drawWorld, drawUi, and counts the GL
// calls made.
const Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

// Takes half the absolute cross product of two sides of each triangle, so winding does not matter
// and nothing cancels. An area covered twice is also counted twice, which makes an overlap raise
// the sum. The bound i + 2 < size keeps the unsigned arithmetic right for an empty list.
double coveredArea(const ShapeList& list)
{
    double area = 0.0;
    const auto& v = list.vertices();
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
        area += std::fabs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y)
                          - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) / 2.0;
    return area;
}

// How many of the list's triangles contain p (strictly inside).
int coverCount(const ShapeList& list, Vec2 p)
{
    int count = 0;
    const auto& v = list.vertices();
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        // d1 to d3 tell on which side of each edge p lies. All three share one sign inside a
        // triangle of either winding. A point exactly on an edge gives a zero and is not counted,
        // so sample points must keep off the seams between triangles; that is why the ring is
        // probed at (9, 0.37) and not at (9, 0).
        const float d1 = (v[i + 1].x - v[i].x) * (p.y - v[i].y) - (v[i + 1].y - v[i].y) * (p.x - v[i].x);
        const float d2 = (v[i + 2].x - v[i + 1].x) * (p.y - v[i + 1].y) - (v[i + 2].y - v[i + 1].y) * (p.x - v[i + 1].x);
        const float d3 = (v[i].x - v[i + 2].x) * (p.y - v[i + 2].y) - (v[i].y - v[i + 2].y) * (p.x - v[i + 2].x);
        if ((d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0))
            ++count;
    }
    return count;
}

TEST(ShapeList, FilledShapesCoverTheirAreaOnce)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; kRed is
        // reachable as a namespace constant.
        void (*add)(ShapeList&);
        double area;
        std::vector<Vec2> inside, outside;
    };
    // Rectangles take half sizes: 4 and 2 around (10, 5) span x 6 to 14 and y 3 to 7, area 8 * 4 =
    // 32. A line's width is split over both sides, and its ends are flat. Outlines grow inwards:
    // the 20 by 10 rectangle with outline 1 leaves a hole of 18 by 8, so 200 - 144 = 56 is
    // covered.
    const std::vector<Case> cases = {
        {"rect", [](ShapeList& l) { l.addRect({10, 5}, 4, 2, kRed, 0, 0); }, 32.0, {{7, 4}, {13.9f, 6.9f}},
         {{5.5f, 5}, {10, 7.5f}}},
        {"rotated rect", [](ShapeList& l) { l.addRect({0, 0}, 4, 1, kRed, 0, 90); }, 16.0, {{0, 3.5f}},
         {{3.5f, 0}}},
        {"line", [](ShapeList& l) { l.addLine({0, 0}, {10, 0}, 2, kRed); }, 20.0, {{5, 0.9f}, {0.1f, -0.9f}},
         {{5, 1.1f}, {-0.1f, 0}, {10.1f, 0}}},
        {"circle", [](ShapeList& l) { l.addCircle({0, 0}, 10, kRed, 0, 256, 1); }, 3.14159 * 100, {{6.9f, 7.05f}},
         {{7.2f, 7.2f}}},
        // An L: the notch at the top right stays empty.
        {"concave polygon",
         [](ShapeList& l) { l.addPolygon({{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}, kRed, 0); }, 12.0,
         {{0.7f, 3.2f}, {3.1f, 0.8f}, {1.3f, 0.6f}}, {{3, 3}}},
        // The same L clockwise, with its first point repeated at the end.
        {"clockwise polygon",
         [](ShapeList& l) { l.addPolygon({{0, 0}, {0, 4}, {2, 4}, {2, 2}, {4, 2}, {4, 0}, {0, 0}}, kRed, 0); },
         12.0, {{0.7f, 3.2f}, {3.1f, 0.8f}}, {{3, 3}}},
        // A comb: several notches, reflex corners everywhere.
        {"comb polygon",
         [](ShapeList& l) {
             // The base is 7 wide and 1 high, and four teeth of 1 by 2 stand on it: 7 + 8 = 15.
             l.addPolygon({{0, 0}, {7, 0}, {7, 3}, {6, 3}, {6, 1}, {5, 1}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3},
                           {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},
                          kRed, 0);
         },
         7.0 + 4 * 2.0, {{0.5f, 2.5f}, {6.5f, 2.5f}, {3.5f, 0.5f}}, {{1.5f, 2}, {3.5f, 2}, {5.5f, 2}}},
        {"outlined rect", [](ShapeList& l) { l.addRect({0, 0}, 10, 5, kRed, 1, 0); }, 200.0 - 18 * 8,
         {{9.5f, 0}, {0, -4.5f}}, {{0, 0}, {8.9f, 0}, {10.5f, 0}}},
        {"ring", [](ShapeList& l) { l.addCircle({0, 0}, 10, kRed, 2, 512, 1); }, 3.14159 * (100 - 64),
         {{9, 0.37f}, {0.2f, -8.5f}}, {{0, 0}, {7.5f, 0}, {10.5f, 0}}},
        {"outlined polygon", [](ShapeList& l) { l.addPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, kRed, 1); },
         100.0 - 64, {{0.5f, 5}, {5, 9.5f}}, {{5, 5}, {5, 10.5f}}},
    };
    for (const Case& c : cases) {
        ShapeList list;
        c.add(list);
        // The 0.2 % of slack is for circles, whose straight sides cover slightly less than the
        // true disc: about 0.01 % less with 256 segments.
        EXPECT_NEAR(coveredArea(list), c.area, c.area * 0.002) << c.name;
        for (const Vec2& p : c.inside)
            EXPECT_EQ(coverCount(list, p), 1) << c.name << " at " << p.x << ", " << p.y;
        for (const Vec2& p : c.outside)
            EXPECT_EQ(coverCount(list, p), 0) << c.name << " at " << p.x << ", " << p.y;
    }
}

TEST(ShapeList, StarsOfManyReflexCornersAreFilledExactly)
{
    // Stars whose points alternate between an outer radius and uneven inner
    // ones: every other corner is reflex. Covered once each: the triangles
    // sum to the polygon's own area.
    for (const int tips : {5, 37, 1000}) {
        std::vector<Vec2> points;
        for (int i = 0; i < 2 * tips; ++i) {
            // Odd corners sit 0.3 of a step late, so the points lean and are not symmetric. With 5
            // tips a step is 36 degrees, and corner 1 lies at 46.8.
            const double angle = 3.14159265358979 / tips * (i + 0.3 * (i % 2));
            // Inner radii run from 30 to 36, which keeps the sample point near the origin well
            // inside.
            const double radius = i % 2 ? 30.0 + (i % 7) : 100.0;
            points.push_back(Vec2{static_cast<float>(radius * std::cos(angle)),
                                  static_cast<float>(radius * std::sin(angle))});
        }
        double shoelace = 0.0;
        // j trails i and starts at the last point, so the closing edge is included. The sum is
        // twice the signed area, and it uses the rounded float corners, the same polygon that the
        // list receives.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
            shoelace += static_cast<double>(points[j].x) * points[i].y - static_cast<double>(points[i].x) * points[j].y;
        ShapeList list;
        list.addPolygon(points, kRed, 0);
        // A simple polygon of n corners splits into n - 2 triangles: 5 tips give 10 corners, 8
        // triangles and 24 vertices.
        EXPECT_EQ(list.vertices().size(), (points.size() - 2) * 3) << tips;
        EXPECT_NEAR(coveredArea(list), std::fabs(shoelace) / 2.0, std::fabs(shoelace) * 1e-5) << tips;
        EXPECT_EQ(coverCount(list, {0.5f, 0.25f}), 1) << tips;
    }
}

TEST(ShapeList, CircleOfManyPointsIsFilled)
{
    // Rounded to floats, the corners of a fine circle wobble in and out:
    // thousands of them are reflex.
    std::vector<Vec2> points(100000);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double angle = 2.0 * 3.14159265358979 * static_cast<double>(i) / static_cast<double>(points.size());
        // Neighbours are about 0.0063 apart, and a corner rises only some 0.0000002 above the line
        // through its neighbours, far less than a float's step of about 0.0000076 near 100.
        // Rounding therefore decides which way a corner turns.
        points[i] = Vec2{static_cast<float>(100.0 * std::cos(angle)), static_cast<float>(100.0 * std::sin(angle))};
    }
    ShapeList list;
    list.addPolygon(points, kRed, 0);
    // Only an upper bound, unlike the exact count for the stars; the area check below limits what
    // may be left out.
    EXPECT_LE(list.vertices().size(), (points.size() - 2) * 3);
    EXPECT_NEAR(coveredArea(list), 3.14159265 * 10000.0, 10.0);
    EXPECT_EQ(coverCount(list, {0.5f, 0.25f}), 1);
}

TEST(ShapeList, DegenerateShapesDrawNothing)
{
    // One list takes every call, so a single stray triangle from any of them fails the final
    // check.
    ShapeList list;
    list.addLine({1, 1}, {1, 1}, 3, kRed);
    list.addLine({0, 0}, {5, 0}, 0, kRed);
    list.addRect({0, 0}, 0, 4, kRed, 0, 0);
    list.addCircle({0, 0}, 0, kRed, 0, 0, 1);
    list.addPolygon({{0, 0}, {1, 1}, {2, 2}}, kRed, 0); // collinear: no area
    list.addPolygon({{0, 0}, {0, 0}, {0, 0}}, kRed, 0);
    EXPECT_TRUE(list.empty());
}

TEST(ShapeList, BadInputNamesTheArgumentAndAddsNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* named;
        // The NaN and infinity come in as parameters, since a lambda that captured them could not
        // become a function pointer.
        void (*add)(ShapeList&, float, float);
    };
    const std::vector<Case> cases = {
        {"x1", [](ShapeList& l, float nan, float) { l.addLine({nan, 0}, {1, 1}, 1, kRed); }},
        {"y2", [](ShapeList& l, float, float inf) { l.addLine({0, 0}, {1, inf}, 1, kRed); }},
        {"width", [](ShapeList& l, float, float) { l.addLine({0, 0}, {1, 1}, -1, kRed); }},
        {"a", [](ShapeList& l, float nan, float) { l.addLine({0, 0}, {1, 1}, 1, Color{1, 1, 1, nan}); }},
        {"half_width", [](ShapeList& l, float, float) { l.addRect({0, 0}, -1, 1, kRed, 0, 0); }},
        {"half_height", [](ShapeList& l, float nan, float) { l.addRect({0, 0}, 1, nan, kRed, 0, 0); }},
        {"outline", [](ShapeList& l, float, float) { l.addRect({0, 0}, 1, 1, kRed, -0.5f, 0); }},
        {"rotation", [](ShapeList& l, float, float inf) { l.addRect({0, 0}, 1, 1, kRed, 0, inf); }},
        {"radius", [](ShapeList& l, float, float) { l.addCircle({0, 0}, -2, kRed, 0, 0, 1); }},
        {"segments", [](ShapeList& l, float, float) { l.addCircle({0, 0}, 2, kRed, 0, 2, 1); }},
        {"segments", [](ShapeList& l, float, float) { l.addCircle({0, 0}, 2, kRed, 0, -5, 1); }},
        {"g", [](ShapeList& l, float nan, float) { l.addCircle({0, 0}, 2, Color{0, nan, 0, 1}, 0, 0, 1); }},
        {"points", [](ShapeList& l, float, float) { l.addPolygon({{0, 0}, {1, 0}}, kRed, 0); }},
        {"points[1]", [](ShapeList& l, float nan, float) { l.addPolygon({{0, 0}, {nan, 0}, {1, 1}}, kRed, 0); }},
        {"points", [](ShapeList& l, float, float) {
             // One point over the limit. The limit itself must stay at 100000 or more, or the fine
             // circle above would be refused.
             l.addPolygon(std::vector<Vec2>(ShapeList::kMaxPoints + 1), kRed, 0);
         }},
        {"outline", [](ShapeList& l, float, float) { l.addPolygon({{0, 0}, {1, 0}, {0, 1}}, kRed, -1); }},
    };
    for (const Case& c : cases) {
        ShapeList list;
        // Starting with a rectangle in the list lets the count at the end reveal both vertices
        // left by a failed call and a list that was cleared.
        list.addRect({0, 0}, 1, 1, kRed, 0, 0);
        const std::size_t before = list.vertices().size();
        try {
            c.add(list, nan, inf);
            ADD_FAILURE() << c.named << ": nothing thrown";
        } catch (const std::invalid_argument& error) {
            const std::string message = error.what();
            // The space after the name keeps "points" from matching a message that only speaks of
            // "points[1]".
            EXPECT_NE(message.find(std::string(c.named) + " "), std::string::npos) << message;
        }
        EXPECT_EQ(list.vertices().size(), before) << c.named;
    }
}

TEST(ShapeList, AutomaticSegmentsFollowTheRadiusOnScreen)
{
    EXPECT_EQ(ShapeList::autoSegments(0.1f), 8u);
    // By the quarter-pixel rule alone, radius 2 would need 7 sides; the minimum raises it to 8.
    EXPECT_EQ(ShapeList::autoSegments(2.0f), 8u);
    // Beyond the fewest, the sides' sagitta stays under a quarter pixel.
    for (const float radius : {10.0f, 100.0f, 1000.0f}) {
        const uint32_t sides = ShapeList::autoSegments(radius);
        const double sagitta = radius * (1.0 - std::cos(3.14159265358979 / sides));
        EXPECT_LE(sagitta, 0.25) << radius;
        // One side fewer must break the limit, so the count is the smallest that works. For radius
        // 10 that is 15: the sagitta is about 0.219, while 14 sides give 0.2507.
        EXPECT_GT(radius * (1.0 - std::cos(3.14159265358979 / (sides - 1))), 0.25) << radius;
    }
    // The rule alone would ask for some 140000 sides here; the cap holds the count at 4096.
    EXPECT_EQ(ShapeList::autoSegments(1e9f), 4096u);
}

TEST(ShapeRenderer, AnyNumberOfShapesIsOneUploadAndOneDrawPerLayer)
{
    ASSERT_NE(testing::ensureGLContext(), nullptr);
    ShapeRenderer renderer;
    for (const int count : {1, 100, 20000}) {
        ShapeList world, ui;
        for (int i = 0; i < count; ++i) {
            world.addRect({static_cast<float>(i % 100), 0}, 1, 1, kRed, 0, 0);
            world.addLine({0, 0}, {static_cast<float>(i), 5}, 1, kRed);
            ui.addCircle({10, 10}, 5, kRed, 1, 12, 1);
        }
        // The spies are declared inside the loop, after the shapes are built, so each shape count
        // is measured by spies of its own.
        testing::GLSpy<&glad_glDrawArrays> draws;
        testing::GLSpy<&glad_glMapBufferRange> maps;
        testing::GLSpy<&glad_glBufferSubData> subData;
        renderer.upload(&world, &ui);
        EXPECT_TRUE(renderer.drawWorld(glm::mat4(1.0f)));
        EXPECT_TRUE(renderer.drawUi({320, 240}));
        EXPECT_EQ(draws.calls(), 2) << count;
        // Either way of filling the buffer is accepted, but both layers must share a single
        // upload.
        EXPECT_EQ(maps.calls() + subData.calls(), 1) << count;
        EXPECT_EQ(renderer.getWorldVertexCount(), world.vertices().size());
        EXPECT_EQ(renderer.getUiVertexCount(), ui.vertices().size());
    }
    // Nothing to draw: no draw call at all.
    ShapeList empty;
    testing::GLSpy<&glad_glDrawArrays> draws;
    // The renderer still holds the 20000-shape layers from the loop, so an empty list and a null
    // one must each replace what was there.
    renderer.upload(&empty, nullptr);
    EXPECT_FALSE(renderer.drawWorld(glm::mat4(1.0f)));
    EXPECT_FALSE(renderer.drawUi({320, 240}));
    EXPECT_EQ(draws.calls(), 0);
}

} // namespace
} // namespace velmora
