// ---------------------------------------------------------------------------
// Velmora :: bench :: texture regions and shapes, engine side
//
// Each figure beside its reference from the same run, best of the rounds
// (the run least disturbed by the machine's other work):
//   - regions: 10 000 sprites of one sheet given a new region each
//     (Object::setRegion, a 16-frame animation), beside the same sprites
//     moved (Object::moveTo), ns per sprite right after a frame;
//   - shapes: 10 000 rectangles, and 10 000 lines, made (ShapeList) and
//     drawn (one upload, one draw call), beside drawing 10 000 sprites
//     (cull, transform, upload, draw), both without rasterising (the GL
//     queue is finished before each timing starts and not waited for);
//     and whole render() frames of each, rasterising included;
//   - draw calls of a render() with 10 000 world and 1 000 UI shapes
//     (glDrawArrays counted through the GL spy), beside a frame without;
//   - the sprite record's size, beside the 64 bytes it had before regions.
// Run under Xvfb by `make bench`.
// ---------------------------------------------------------------------------
#include "GLSpy.h"

#include "GL-Core/GLCheck.h"
#include "High/Application.h"
#include "Shapes/ShapeList.h"
#include "Shapes/ShapeRenderer.h"
#include "Text/UIManager.h"
#include "Types/DrawData.h"
#include "World/Object.h"
#include "World/Scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;

namespace {

using Clock = std::chrono::steady_clock;

// A square number, so the grids below come out as full 100 by 100 layouts: side is
// ceil(sqrt(10000)) = 100.
constexpr int kCount = 10000;
constexpr int kRounds = 9;

// Returns fractional nanoseconds. Callers divide by kCount for a cost per item, or by 1e6 for a
// frame time in milliseconds.
double nanosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// A 64 x 64 PNG (a 4 x 4 sheet of 16 x 16 frames), stored without
// compression: zlib's stored blocks need no deflate here.
std::string writeSheet()
{
    const uint32_t side = 64;
    // Holds the uncompressed scanlines: 64 rows of one filter byte and 64 RGB pixels, so 64 * (1 +
    // 192) = 12352 bytes.
    std::string raw;
    for (uint32_t y = 0; y < side; ++y) {
        // PNG wants a filter type before each row; 0 means the bytes that follow are stored
        // unfiltered.
        raw.push_back('\0');
        for (uint32_t x = 0; x < side; ++x) {
            // The largest value is 63 * 4 = 252, so the gradient spans the byte without wrapping.
            raw.push_back(static_cast<char>(x * 4));
            raw.push_back(static_cast<char>(y * 4));
            raw.push_back(static_cast<char>(200));
        }
    }
    // PNG lengths, sizes and CRCs, and zlib's closing checksum, are big-endian, whatever the
    // machine's own byte order.
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // PNG's CRC-32, worked bit by bit instead of from a table. When the low bit is set, 0u - 1u is
    // a mask of all ones and the polynomial is XORed in; otherwise the mask is 0 and c is only
    // shifted.
    auto crc = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (const unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // zlib's Adler-32: a is 1 plus the sum of the bytes, b the sum of the successive values of a.
    // Reducing both at each step keeps them below 65521, so each fits its 16-bit half of the
    // result.
    auto adler = [](const std::string& bytes) {
        uint32_t a = 1, b = 0;
        for (const unsigned char v : bytes) {
            a = (a + v) % 65521u;
            b = (b + a) % 65521u;
        }
        return (b << 16) | a;
    };
    // The zlib header: deflate with a 32 KB window. Read as one big-endian number, the two bytes
    // must be a multiple of 31, and 0x7801 = 30721 = 31 * 991.
    std::string zlib = "\x78\x01";
    // A stored block gives its length in 16 bits, hence the step of 65535. The 12352 bytes here
    // fit in one block, but a larger side would still be split correctly.
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        // Bit 0 marks the last block and the two bits above it, both 0, mean stored. The rest of
        // the byte is padding, since a stored block's length starts on a byte boundary.
        zlib.push_back(at + length == raw.size() ? '\x01' : '\x00');
        // Deflate checks the length against its complement, both written low byte first. For 12352
        // (0x3040) the four bytes are 40 30 BF CF.
        const uint16_t len = static_cast<uint16_t>(length), nlen = static_cast<uint16_t>(~len);
        zlib += std::string{static_cast<char>(len & 0xFF), static_cast<char>(len >> 8),
                            static_cast<char>(nlen & 0xFF), static_cast<char>(nlen >> 8)};
        zlib += raw.substr(at, length);
    }
    // The checksum covers the raw scanlines, not the block headers wrapped around them.
    zlib += be32(adler(raw));
    // The length field counts the payload alone, while the CRC covers the chunk's kind and its
    // payload.
    auto chunk = [&](const std::string& kind, const std::string& payload) {
        return be32(static_cast<uint32_t>(payload.size())) + kind + payload + be32(crc(kind + payload));
    };
    // After width and height: 8 bits per channel, colour type 2 (RGB, the three bytes pushed per
    // pixel), then the standard compression and filter methods and no interlacing.
    const std::string header = be32(side) + be32(side) + std::string{8, 2, 0, 0, 0};
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib)
                            + chunk("IEND", "");
    const std::string path = "/tmp/velmora_bench_sheet.png";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary) << png;
    return path;
}

struct Grid {
    std::shared_ptr<Scene> scene;
    std::vector<std::shared_ptr<Object>> objects;
    // Starting positions, two floats per sprite: objects[i] was spawned at (xy[2 * i], xy[2 * i +
    // 1]). Moves are computed from these, so offsets never add up over the rounds.
    std::vector<float> xy;
};

// kCount sprites filling the view, one batch.
Grid spawnGrid(Application& app, const std::string& sheet)
{
    Grid grid;
    grid.scene = app.makeNewScene();
    const int side = static_cast<int>(std::ceil(std::sqrt(kCount)));
    for (int i = 0; i < kCount; ++i) {
        // The column is turned into a float before dividing, while the row below needs the integer
        // division i / side. Sprite 205 is in column 5 of row 2, so x = 0.05 * 260 - 130 = -117
        // and y = 0.02 * 190 - 95 = -91.2.
        const float x = static_cast<float>(i % side) / side * 260.0f - 130.0f;
        const float y = static_cast<float>(i / side) / side * 190.0f - 95.0f;
        auto object = grid.scene->spawnQuad({x, y}, {1.2f, 1.2f}, "@embed/Shaders/Texture", true, 0);
        object->useTexture(sheet, 1);
        grid.objects.push_back(object);
        grid.xy.push_back(x);
        grid.xy.push_back(y);
    }
    return grid;
}

// Each round times four things in turn: the moves, the frame after them, the region changes and
// the frame after those. An untimed render() comes before each batch of changes, so both start
// from the same state.
void regions(Application& app, const std::string& sheet)
{
    Grid grid = spawnGrid(app, sheet);
    double bestMove = 1e30, bestRegion = 1e30, bestMoveFrame = 1e30, bestRegionFrame = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        app.render();
        // Alternates between two offsets, so from the second round on every sprite really changes
        // place.
        const float offset = (round % 2) ? 0.05f : 0.0f;
        Clock::time_point start = Clock::now();
        for (int i = 0; i < kCount; ++i)
            grid.objects[i]->moveTo(grid.xy[2 * i] + offset, grid.xy[2 * i + 1] + offset);
        bestMove = std::min(bestMove, nanosecondsSince(start) / kCount);
        start = Clock::now();
        app.render();
        bestMoveFrame = std::min(bestMoveFrame, nanosecondsSince(start) / 1e6);

        app.render();
        const int frame = round % 16;
        start = Clock::now();
        for (int i = 0; i < kCount; ++i) {
            // Adding i gives neighbouring sprites different frames, and adding the round moves
            // each sprite on by one frame per round. Frame 6 is column 2 of row 1, so its region
            // starts at (32, 16).
            const int f = (frame + i) % 16;
            grid.objects[i]->setRegion(static_cast<float>(f % 4 * 16), static_cast<float>(f / 4 * 16), 16.0f,
                                       16.0f);
        }
        bestRegion = std::min(bestRegion, nanosecondsSince(start) / kCount);
        start = Clock::now();
        app.render();
        bestRegionFrame = std::min(bestRegionFrame, nanosecondsSince(start) / 1e6);
    }
    std::printf("regions, %d sprites of one sheet, best of %d: set_region %.1f ns per sprite, move_to %.1f ns "
                "(ratio %.2f); the frames after: %.2f ms with new regions, %.2f ms after moves (ratio %.2f); "
                "batches %zu\n",
                kCount, kRounds, bestRegion, bestMove, bestRegion / bestMove, bestRegionFrame, bestMoveFrame,
                bestRegionFrame / bestMoveFrame, grid.scene->getSprites().batchCount());
    grid.scene->clear();
}

void shapes(Application& app, const std::string& sheet)
{
    // The reference: a scene of kCount sprites, drawn by the renderer alone.
    Grid grid = spawnGrid(app, sheet);
    auto sprites = grid.scene;
    // Shape frames are rendered with this scene active, so that the sprites are not part of their
    // time.
    auto empty = app.makeNewScene();
    ShapeRenderer& renderer = *app.getShapeRenderer();
    const glm::mat4 mvp = sprites->viewProjection();
    const int side = static_cast<int>(std::ceil(std::sqrt(kCount)));
    double bestSprites = 1e30, bestRects = 1e30, bestLines = 1e30;
    double frameSprites = 1e30, frameRects = 1e30, frameLines = 1e30;
    ShapeList list;
    for (int round = 0; round < kRounds; ++round) {
        // Sprites: cull, transform, upload and draw (moved so nothing is cached).
        app.setActiveScene(sprites->m_Id);
        for (int i = 0; i < kCount; ++i)
            grid.objects[i]->moveTo(grid.xy[2 * i] + 0.01f * (round % 2), grid.xy[2 * i + 1]);
        app.render();
        // Waits for the GL work of the render() above, which would otherwise run into the timing
        // of draw().
        GL_CHECKED(glFinish());
        Clock::time_point start = Clock::now();
        sprites->draw();
        bestSprites = std::min(bestSprites, nanosecondsSince(start) / kCount);
        GL_CHECKED(glFinish());
        start = Clock::now();
        app.render();
        frameSprites = std::min(frameSprites, nanosecondsSince(start) / 1e6);

        // Rectangles and lines: made, uploaded, drawn.
        for (int kind = 0; kind < 2; ++kind) {
            GL_CHECKED(glFinish());
            start = Clock::now();
            // Part of the timed work. The list is reused, and without this each pass would also
            // draw the shapes of the passes before.
            list.clear();
            for (int i = 0; i < kCount; ++i) {
                const float x = static_cast<float>(i % side) / side * 260.0f - 130.0f;
                const float y = static_cast<float>(i / side) / side * 190.0f - 95.0f;
                const Color color{0.2f, 0.6f, 1.0f, 1.0f};
                if (kind == 0)
                    list.addRect({x, y}, 1.2f, 1.2f, color, 0.0f, 0.0f);
                else
                    list.addLine({x - 1.2f, y - 1.2f}, {x + 1.2f, y + 1.2f}, 0.8f, color);
            }
            renderer.upload(&list, nullptr);
            renderer.drawWorld(mvp);
            (kind == 0 ? bestRects : bestLines) =
                std::min(kind == 0 ? bestRects : bestLines, nanosecondsSince(start) / kCount);

            // The whole frame, through the scene's calls.
            app.setActiveScene(empty->m_Id);
            GL_CHECKED(glFinish());
            // The clock already runs while the shapes are added, so this figure covers making them
            // as well as render().
            start = Clock::now();
            for (int i = 0; i < kCount; ++i) {
                const float x = static_cast<float>(i % side) / side * 260.0f - 130.0f;
                const float y = static_cast<float>(i / side) / side * 190.0f - 95.0f;
                if (kind == 0)
                    empty->getShapes().addRect({x, y}, 1.2f, 1.2f, Color{0.2f, 0.6f, 1.0f, 1.0f}, 0.0f, 0.0f);
                else
                    empty->getShapes().addLine({x - 1.2f, y - 1.2f}, {x + 1.2f, y + 1.2f}, 0.8f,
                                               Color{0.2f, 0.6f, 1.0f, 1.0f});
            }
            app.render();
            (kind == 0 ? frameRects : frameLines) =
                std::min(kind == 0 ? frameRects : frameLines, nanosecondsSince(start) / 1e6);
        }
    }
    std::printf("shapes, %d per frame, engine side (no rasterising), best of %d: rectangles %.1f ns each (%.2fx), "
                "lines %.1f ns each (%.2fx); reference: %d sprites drawn, %.1f ns each\n",
                kCount, kRounds, bestRects, bestRects / bestSprites, bestLines, bestLines / bestSprites, kCount,
                bestSprites);
    std::printf("shapes, whole render() frames with rasterising: %d rectangles %.2f ms (%.2fx), %d lines %.2f ms "
                "(%.2fx); reference: %d sprites %.2f ms\n",
                kCount, frameRects, frameRects / frameSprites, kCount, frameLines, frameLines / frameSprites,
                kCount, frameSprites);
    app.setActiveScene(sprites->m_Id);
    sprites->clear();
}

void drawCalls(Application& app)
{
    auto scene = app.makeNewScene();
    auto ui = app.makeNewUi();
    int without = 0, with = 0;
    {
        testing::GLSpy<&glad_glDrawArrays> arrays;
        testing::GLSpy<&glad_glDrawElementsBaseVertex> elements;
        // The reference must be taken before any shape is added below.
        app.render();
        without = arrays.calls() + elements.calls();
    }
    for (int i = 0; i < kCount; ++i)
        scene->getShapes().addRect({static_cast<float>(i % 100), 0.0f}, 1.0f, 1.0f, Color{1, 1, 1, 1}, 0.0f, 0.0f);
    for (int i = 0; i < 1000; ++i)
        ui->getShapes().addCircle({static_cast<float>(i % 400), 100.0f}, 5.0f, Color{1, 0, 0, 1}, 0.0f, 0, 1.0f);
    {
        testing::GLSpy<&glad_glDrawArrays> arrays;
        // Both GL draw functions are counted and summed, so the total does not depend on which one
        // a pass uses. The block ends the first pair of spies before this pair is made.
        testing::GLSpy<&glad_glDrawElementsBaseVertex> elements;
        app.render();
        with = arrays.calls() + elements.calls();
    }
    std::printf("draw calls of a render() with %d world and 1000 UI shapes: %d; reference: the same frame without "
                "shapes: %d\n",
                kCount, with, without);
}

} // namespace

int main()
{
    Application app("Velmora sheets bench", "@embed/Font/Default");
    if (app.init(800, 600) != 0) {
        std::fprintf(stderr, "Could not open a window (is there a display?)\n");
        return 1;
    }
    // Written only once the window is open, so a failed init() leaves no file behind. Both benches
    // load the sheet by this path, so it is removed after they are done.
    const std::string sheet = writeSheet();
    std::printf("sprite record: %zu bytes; reference: 64 bytes before regions\n", sizeof(Sprite));
    regions(app, sheet);
    shapes(app, sheet);
    drawCalls(app);
    app.quit();
    std::remove(sheet.c_str());
    return 0;
}
