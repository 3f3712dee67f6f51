// Renderer: culling, the CPU transform, index offsets, and which batches
// reach OpenGL at all.
#include "GLSpy.h"
#include "WorldFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace velmora {
namespace {

using testing::GLSpy;

Camera cameraOver(float width, float height, float zoom = 1.0f, types::Vec2 pos = {})
{
    Camera camera;
    camera.pos = pos;
    camera.zoomFactor = zoom;
    camera.setViewSize(width, height);
    camera.updateView();
    return camera;
}

// A frame's sprite drawing, as Application does it.
void draw(Renderer& renderer, Scene& scene, const Camera& camera)
{
    renderer.drawScene(scene.buildBatches(), camera.projection * camera.view, camera.viewBox());
}

Transform at(float x, float y, float rot = 0.0f, types::Vec2 scale = {1.0f, 1.0f})
{
    return Transform{{x, y}, rot, scale};
}

TEST(RendererCulling, Cases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A view of 200 x 200 around (0, 0): x and y from -100 to 100.
    const Camera view = cameraOver(200, 200);
    const Camera zoomed = cameraOver(200, 200, 2.0f); // -50 .. 50
    struct Case {
        const char* what;
        Transform transform;
        types::Vec2 size;
        const Camera& camera;
        bool visible;
    };
    const Case cases[] = {
        {"centre", at(0, 0), {10, 10}, view, true},
        {"touching the left edge", at(-110, 0), {10, 10}, view, true},
        {"just past the left edge", at(-110.01f, 0), {10, 10}, view, false},
        {"touching the top edge", at(0, 105), {10, 5}, view, true},
        // Half extents (10, 5) turned 90 degrees span -5..5 in x, -10..10 in y.
        {"rotated: long side now vertical, inside", at(0, 109, 90), {10, 5}, view, true},
        {"rotated: long side now vertical, outside", at(0, 110.5f, 90), {10, 5}, view, false},
        {"rotated box narrower in x", at(-104.5f, 0, 90), {10, 5}, view, true},
        {"rotated box narrower in x, outside", at(-105.5f, 0, 90), {10, 5}, view, false},
        {"zoom 2 halves the view", at(70, 0), {10, 10}, zoomed, false},
        {"zoom 2, touching", at(60, 0), {10, 10}, zoomed, true},
        {"negative scale mirrors, box keeps its size", at(-110, 0, 0, {-1, 1}), {10, 10}, view, true},
        {"scale grows the box", at(-115, 0, 0, {2, 1}), {10, 10}, view, true},
        {"NaN position", at(nan, 0), {10, 10}, view, false},
        {"NaN size", at(0, 0), {nan, 10}, view, false},
        // Turned, two corners come out as infinite and two as NaN.
        {"infinite size turned", at(0, 0, 45), {inf, inf}, view, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Renderer::isVisible(c.transform, c.size, c.camera.viewBox()), c.visible) << c.what;
}

using RendererTest = testing::WorldTest;

TEST_F(RendererTest, VerticesAreScaledThenRotatedThenMovedAndIndicesOffsetPerObject)
{
    auto scene = makeScene(0);
    auto first = spawn(*scene, 10, 0, 0, false, 1, 1);
    auto second = spawn(*scene, -10, 5, 0, false, 1, 1);
    first->setScale(2, 1);
    first->setRotation(90);
    first->setColor(0.25f, 0.5f, 0.75f, 1);
    const Camera camera = cameraOver(200, 200);

    const SpriteBatches batches = scene->buildBatches();
    ASSERT_EQ(batches.size(), 1u);
    // Equal z_index: drawn in spawn order.
    ASSERT_EQ(batches.chunks[batches[0].chunks[0]].sprites[0].id, first->getId());
    context->m_Renderer.drawBatch(batches[0], batches.chunks, camera.viewBox());

    EXPECT_EQ(context->m_Renderer.getBatchIndices(),
              (std::vector<uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    const auto v = context->m_Renderer.getBatchVertices();
    ASSERT_EQ(v.size(), 8u);
    // (-1, -1) scaled to (-2, -1), turned 90 degrees to (1, -2), moved to (11, -2).
    EXPECT_NEAR(v[0].x, 11.0f, 1e-5f);
    EXPECT_NEAR(v[0].y, -2.0f, 1e-5f);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[2].v, 1.0f);
    EXPECT_EQ(v[0].g, 0.5f);
    EXPECT_EQ(v[0].a, 1.0f);
    EXPECT_NEAR(v[4].x, -11.0f, 1e-5f);
    EXPECT_NEAR(v[4].y, 4.0f, 1e-5f);
}

TEST_F(RendererTest, EmptyBatchMakesNoCallAndACulledBatchUploadsAndDrawsNothing)
{
    auto scene = makeScene(0);
    auto far = spawn(*scene, 5000, 0);
    const Camera camera = cameraOver(200, 200);
    ASSERT_EQ(scene->buildBatches().size(), 1u);

    const SpriteBatch empty;
    const SpriteBatch* emptyList[] = {&empty};
    {
        GLSpy<&glad_glGetError> anyCall;
        context->m_Renderer.drawScene(SpriteBatches{emptyList, 1, nullptr}, camera.projection, camera.viewBox());
        EXPECT_EQ(anyCall.calls(), 0);
    }
    // Twice: once walking the sprite, once passing its chunk over by its box.
    for (int frame = 0; frame < 2; ++frame) {
        GLSpy<&glad_glUseProgram> binds;
        GLSpy<&glad_glMapBufferRange> uploads;
        GLSpy<&glad_glDrawElementsBaseVertex> draws;
        draw(context->m_Renderer, *scene, camera);
        EXPECT_EQ(binds.calls(), 1);
        EXPECT_EQ(uploads.calls(), 0);
        EXPECT_EQ(draws.calls(), 0);
    }
    // Once visible, one batch is one write of the vertex buffer (quads read
    // the fixed quad indices) and one draw.
    far->moveTo(0, 0);
    {
        GLSpy<&glad_glMapBufferRange> uploads;
        GLSpy<&glad_glDrawElementsBaseVertex> draws;
        draw(context->m_Renderer, *scene, camera);
        EXPECT_EQ(uploads.calls(), 1);
        EXPECT_EQ(draws.calls(), 1);
    }
}

TEST_F(RendererTest, ASpriteTouchingTheViewsEdgeIsDrawnAndOneJustPastItIsNot)
{
    // The view spans -100..100 both ways and every sprite's half extents are
    // 10: at 110 from the centre an edge of it lies exactly on the view's.
    // Each case as a quad streamed into a piece, as a quad staged beside a
    // far-off triangle of the same batch, and as a triangle (culled by its
    // quad's box); two frames each, the second passing the chunk over by
    // its measured box when it can.
    const Camera camera = cameraOver(200, 200);
    struct Case {
        const char* what;
        float x, y;
        types::Vec2 scale;
        bool drawn;
    };
    const Case cases[] = {
        {"touching the left edge", -110, 0, {1, 1}, true},
        {"just past the left edge", -110.01f, 0, {1, 1}, false},
        {"touching the right edge", 110, 0, {1, 1}, true},
        {"just past the right edge", 110.01f, 0, {1, 1}, false},
        {"touching the bottom edge", 0, -110, {1, 1}, true},
        {"just past the bottom edge", 0, -110.01f, {1, 1}, false},
        {"touching the top edge", 0, 110, {1, 1}, true},
        {"just past the top edge", 0, 110.01f, {1, 1}, false},
        {"touching a corner", 110, 110, {1, 1}, true},
        {"just past a corner", 110, 110.01f, {1, 1}, false},
        {"mirrored, touching the left edge", -110, 0, {-1, 1}, true},
        {"mirrored, just past the left edge", -110.01f, 0, {-1, 1}, false},
    };
    enum class Path { Streamed, Staged, Triangle };
    MeshAsset triangle = makeQuadAsset(10, 10);
    triangle.shape = MeshShape::Triangle;
    const MaterialDesc plain = makeSpriteMaterial("@embed/Shaders/Basic", false);
    for (const Path path : {Path::Streamed, Path::Staged, Path::Triangle}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(static_cast<int>(path));
            auto scene = makeScene(0);
            auto sprite = path == Path::Triangle ? scene->spawnObject(triangle, plain, {c.x, c.y}, 0)
                                                 : spawn(*scene, c.x, c.y);
            sprite->setScale(c.scale.x, c.scale.y);
            std::shared_ptr<Object> farOff;
            if (path == Path::Staged)
                farOff = scene->spawnObject(triangle, plain, {0, 5000}, 0);
            const std::size_t corners = path == Path::Triangle ? 3 : 4;
            for (int frame = 0; frame < 2; ++frame) {
                GLSpy<&glad_glDrawElementsBaseVertex> draws;
                draw(context->m_Renderer, *scene, camera);
                const std::vector<BatchVertex> v = context->m_Renderer.getBatchVertices();
                ASSERT_EQ(v.size(), c.drawn ? corners : 0u) << "frame " << frame;
                EXPECT_EQ(draws.calls(), c.drawn ? 1 : 0) << "frame " << frame;
                if (!c.drawn)
                    continue;
                // What is drawn reaches exactly to the view's edge.
                float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
                for (const BatchVertex& vertex : v) {
                    minX = std::min(minX, vertex.x);
                    maxX = std::max(maxX, vertex.x);
                    minY = std::min(minY, vertex.y);
                    maxY = std::max(maxY, vertex.y);
                }
                EXPECT_TRUE(maxX == -100.0f || minX == 100.0f || maxY == -100.0f || minY == 100.0f)
                    << minX << ".." << maxX << ", " << minY << ".." << maxY;
            }
        }
    }
}

TEST_F(RendererTest, TexturedBatchBindsItsSlotAndSetsTheSampler)
{
    auto scene = makeScene(0);
    auto textured = spawn(*scene, 0, 0, 1, true);
    auto plain = spawn(*scene, 0, 0, 0, false);
    const Camera camera = cameraOver(200, 200);
    {
        GLSpy<&glad_glUniform1i> samplers;
        GLSpy<&glad_glUniform4f> colours;
        GLSpy<&glad_glUniformMatrix4fv> matrices;
        draw(context->m_Renderer, *scene, camera);
        EXPECT_EQ(samplers.calls(), 1); // only the textured batch
        EXPECT_EQ(colours.calls(), 2);
        EXPECT_EQ(matrices.calls(), 2);
    }
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE1);
    GLint sampler = -1;
    const Shader& shader = context->m_Materials.getShader(scene->getSprites().keyOf(textured->getId()).shader);
    glGetUniformiv(shader.getRendererID(), glGetUniformLocation(shader.getRendererID(), "u_Texture"), &sampler);
    EXPECT_EQ(sampler, 1);
}

TEST_F(RendererTest, MissingShaderThrows)
{
    const Camera camera = cameraOver(200, 200);
    SpriteChunk chunk;
    chunk.sprites.resize(1);
    chunk.live = 1;
    SpriteBatch batch;
    batch.key.shader = 99; // no shader under 99
    batch.chunks = {0};
    batch.records = 1;
    const SpriteBatch* list[] = {&batch};
    try {
        context->m_Renderer.drawScene(SpriteBatches{list, 1, &chunk}, camera.projection, camera.viewBox());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "[Material Manager] Invalid ShaderHandle provided (99).");
    }
}

TEST_F(RendererTest, KilledSpritesAreSkippedUntilTheirChunkIsCompacted)
{
    auto scene = makeScene(0);
    auto a = spawn(*scene, 0, 0);
    auto b = spawn(*scene, 0, 0);
    a->kill();
    const SpriteBatches batches = scene->buildBatches();
    ASSERT_EQ(batches.size(), 1u);
    // The chunk still holds the tombstone; nothing of it is drawn.
    ASSERT_EQ(batches[0].records, 2u);
    context->m_Renderer.drawBatch(batches[0], batches.chunks, cameraOver(200, 200).viewBox());
    EXPECT_EQ(context->m_Renderer.getBatchVertices().size(), 4u);
}

TEST_F(RendererTest, EachVertexArrayKeepsItsOwnIndexBuffer)
{
    // Another vertex array with its own index buffer, bound when the frame
    // starts, as the text pass leaves things.
    GLuint foreignVao = 0, foreignIbo = 0;
    glGenVertexArrays(1, &foreignVao);
    glBindVertexArray(foreignVao);
    glGenBuffers(1, &foreignIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, foreignIbo);

    {
        // Made and drawing while the other vertex array is bound.
        Renderer renderer(context->m_Meshes, context->m_Materials);
        glBindVertexArray(foreignVao);
        auto scene = makeScene(0);
        auto sprite = spawn(*scene, 0, 0);
        draw(renderer, *scene, cameraOver(200, 200));

        GLint bound = 0;
        glBindVertexArray(foreignVao);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), foreignIbo);
        glBindVertexArray(renderer.getVertexArrayID());
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), renderer.getIndexBufferID());
    }

    glBindVertexArray(0);
    glDeleteBuffers(1, &foreignIbo);
    glDeleteVertexArrays(1, &foreignVao);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

TEST_F(RendererTest, ChunksPassedOverByTheirBoxHideNoVisibleSprite)
{
    // Sprites strewn in and around the view, some moved, turned or resized
    // between frames, the camera wandering: every frame the renderer must
    // draw exactly the sprites the per-sprite test finds visible, in id
    // order, whatever it skipped by chunk boxes. Each sprite's red channel
    // carries its id.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-400.0f, 400.0f);
    auto scene = makeScene(0);
    std::vector<std::shared_ptr<Object>> objects;
    for (int i = 0; i < 2000; ++i) {
        // Spawned in rows, as a level is, so that chunks cover regions.
        const float x = static_cast<float>(i % 40) * 20.0f - 400.0f + (i / 40 % 2) * 3.0f;
        const float y = static_cast<float>(i / 40) * 16.0f - 400.0f;
        objects.push_back(spawn(*scene, x, y, 0, false, 4, 3));
        objects.back()->setColor(static_cast<float>(objects.back()->getId()), 0, 0, 1);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Camera camera = cameraOver(200, 200);
    for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        const int changes = frame % 3 == 0 ? 0 : static_cast<int>(random() % 40);
        for (int c = 0; c < changes; ++c) {
            Object& object = *objects[random() % objects.size()];
            switch (random() % 5) {
            case 0: object.moveTo(place(random), place(random)); break;
            case 1: object.move(place(random) * 0.01f, place(random) * 0.01f); break;
            case 2: object.setRotation(place(random)); break;
            case 3: object.setScale(place(random) * 0.05f, 1.0f); break;
            default: object.moveTo(frame % 7 == 0 ? nan : 0.0f, 0.0f); break;
            }
        }
        if (frame % 4 == 1)
            camera = cameraOver(200, 200, 0.5f + static_cast<float>(random() % 4), {place(random), place(random)});

        std::vector<float> expected;
        const ViewBox view = camera.viewBox();
        scene->getSprites().forEachInDrawOrder([&](const BatchKey&, const Sprite& sprite) {
            if (Renderer::isVisible(sprite.transform, sprite.size, view))
                expected.push_back(static_cast<float>(sprite.id));
        });
        draw(context->m_Renderer, *scene, camera);
        const std::vector<BatchVertex> vertices = context->m_Renderer.getBatchVertices();
        std::vector<float> drawn;
        for (std::size_t v = 0; v < vertices.size(); v += 4)
            drawn.push_back(vertices[v].r);
        ASSERT_EQ(drawn, expected);
    }
}

} // namespace
} // namespace velmora
