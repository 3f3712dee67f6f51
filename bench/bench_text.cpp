// ---------------------------------------------------------------------------
// Velmora :: bench :: the text pass
//
// 200 UI texts of 40 characters at 8 points (a screen full: 4 columns of 50
// lines), all changed every frame, plus 200 world labels of 10 characters
// as tall on screen, drawn by the TextRenderer into an 800 x 600 window.
// Beside it, in the same run and the same window, two references: the same
// glyph quads drawn the naive way (one 96-byte upload and one draw call per
// character) and 8 000 sprites drawn by the sprite renderer. Each is timed
// twice up to a glFinish: with the draw calls (Mesa's software rasteriser
// runs on this machine's CPU too, so its fill cost is included) and with the
// draw calls swapped for no-ops (the engine's own cost). Every draw call
// issued is counted.
// ---------------------------------------------------------------------------
#include "BenchContext.h"
#include "GL-Core/GLCheck.h"
#include "GL-Core/Shader.h"
#include "Text/TextRenderer.h"
#include "Text/UIManager.h"
#include "World/Object.h"
#include "World/Scene.h"
#include "World/WorldContext.h"

#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFrames = 30;
constexpr int kWarmup = 3;
constexpr int kTexts = 200;

// Every draw call of the engine goes through one of these two.
long g_DrawCalls = 0;
bool g_SkipDraws = false;
PFNGLDRAWARRAYSPROC g_RealDrawArrays = nullptr;
PFNGLDRAWELEMENTSBASEVERTEXPROC g_RealDrawElements = nullptr;
void APIENTRY countDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    ++g_DrawCalls;
    if (!g_SkipDraws)
        g_RealDrawArrays(mode, first, count);
}
void APIENTRY countDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint baseVertex)
{
    ++g_DrawCalls;
    if (!g_SkipDraws)
        g_RealDrawElements(mode, count, type, indices, baseVertex);
}

struct Figure {
    double ms = 0.0;
    double engineMs = 0.0; // draw calls skipped
    double drawCalls = 0.0;
};

// Runs prepare(i) untimed, then frame(i) timed, kWarmup + kFrames times: the
// median time of the timed frames (the machine is shared; the median shrugs
// off a neighbour's burst) and the mean number of draw calls.
template <typename Prepare, typename Frame>
Figure measureOnce(Prepare&& prepare, Frame&& frame)
{
    Figure figure;
    std::vector<double> times;
    for (int i = 0; i < kWarmup + kFrames; ++i) {
        prepare(i);
        GL_CHECKED(glClear(GL_COLOR_BUFFER_BIT));
        GL_CHECKED(glFinish());
        const long callsBefore = g_DrawCalls;
        const auto start = std::chrono::steady_clock::now();
        frame(i);
        GL_CHECKED(glFinish());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (i >= kWarmup) {
            times.push_back(ms);
            figure.drawCalls += static_cast<double>(g_DrawCalls - callsBefore);
        }
    }
    std::sort(times.begin(), times.end());
    figure.ms = times[times.size() / 2];
    figure.drawCalls /= kFrames;
    return figure;
}

template <typename Prepare, typename Frame>
Figure measure(Prepare&& prepare, Frame&& frame)
{
    Figure figure = measureOnce(prepare, frame);
    g_SkipDraws = true;
    figure.engineMs = measureOnce(prepare, frame).ms;
    g_SkipDraws = false;
    return figure;
}

std::string fortyCharacters(int text, int frame)
{
    char line[64];
    std::snprintf(line, sizeof line, "Player %03d score %08d time %06.2f s  ", text, frame * 37 + text, frame * 0.016);
    return std::string(line).substr(0, 40);
}

void print(const char* what, const Figure& figure)
{
    std::printf("  %-48s %7.2f ms/frame (engine only %6.2f) %6.0f draw calls/frame\n", what, figure.ms,
                figure.engineMs, figure.drawCalls);
}

} // namespace

int main()
{
    bench::BenchContext gl(kWidth, kHeight);
    if (!gl.ready())
        return 1;
    g_RealDrawArrays = glad_glDrawArrays;
    g_RealDrawElements = glad_glDrawElementsBaseVertex;
    glad_glDrawArrays = countDrawArrays;
    glad_glDrawElementsBaseVertex = countDrawElements;
    GL_CHECKED(glViewport(0, 0, kWidth, kHeight));
    GL_CHECKED(glEnable(GL_BLEND));
    GL_CHECKED(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    GL_CHECKED(glClearColor(0.1f, 0.1f, 0.2f, 1.0f));

    {
        auto context = std::make_shared<WorldContext>();
        context->m_Materials.loadNoTexture();
        TextRenderer text("@embed/Font/Default", 64);
        text.m_Dpi = 96.0f;
        const float viewWidth = 200.0f * kWidth / kHeight;

        // The text workload: UI texts on a grid of 4 columns, world labels
        // scattered over the view.
        auto ui = std::make_shared<UIManager>(context, 0);
        std::vector<std::shared_ptr<ui::text::Text>> uiTexts;
        for (int i = 0; i < kTexts; ++i)
            uiTexts.push_back(ui->addText(static_cast<float>(i % 4) * 200.0f, static_cast<float>(i / 4) * 12.0f,
                                          fortyCharacters(i, 0), 8.0f, ui::text::Anchor::TopLeft));
        // 3 points in world units are as tall on this screen (3 pixels per
        // unit) as 8 points in pixels.
        auto world = std::make_shared<Scene>(context, 0);
        for (int i = 0; i < kTexts; ++i)
            world->spawnTextObject(static_cast<float>(i % 10) * 25.0f - 130.0f, static_cast<float>(i / 10) * 10.0f - 95.0f,
                                   "label " + std::to_string(1000 + i), 3.0f)
                ->setColor(1.0f, 1.0f, 0.6f, 1.0f);
        for (auto& t : uiTexts)
            t->color = Color{0.9f, 0.9f, 0.9f, 1.0f};
        world->updateCamera(viewWidth, 200.0f, 0.0f);

        std::size_t characters = 0;
        const glm::mat4 worldMvp = world->viewProjection();
        // The script's changes are not the text pass: they happen before it.
        const auto changeTexts = [&](int frame) {
            for (int i = 0; i < kTexts; ++i)
                uiTexts[i]->text = fortyCharacters(i, frame);
        };
        const Figure textPass = measure(changeTexts, [&](int) {
            text.drawTexts(world->getTextRecords(), ui->getTexts(), &worldMvp, {kWidth, kHeight});
            characters = 0;
            for (const auto& t : ui->getTexts())
                characters += t->text.size();
            for (const auto& t : world->getTextRecords())
                characters += t.text.size();
        });

        // The same frame drawn the naive way: one upload and one draw per glyph.
        Shader shader("@embed/Shaders/Text");
        std::vector<TextVertex> quads;
        const glm::mat4 uiMvp = glm::ortho(0.0f, float(kWidth), 0.0f, float(kHeight), -1.0f, 1.0f);
        const Figure perCharacter = measure(changeTexts, [&](int) {
            const auto drawString = [&](const std::string& s, types::Vec2 pen, float scale, const Color& c,
                                        const glm::mat4& mvp) {
                shader.bind();
                shader.setUniform4f("u_TextColor", c.r, c.g, c.b, c.a);
                shader.setUniformMat4f("u_MVP", mvp);
                GL_CHECKED(glActiveTexture(GL_TEXTURE0));
                GL_CHECKED(glBindTexture(GL_TEXTURE_2D, text.getFont().textureID));
                shader.setUniform1i("u_TextTexture", 0);
                GL_CHECKED(glBindVertexArray(text.getVertexArrayID()));
                GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, text.getVertexBufferID()));
                quads.clear();
                text.drawGlyphRun(s, pen.x, pen.y, text.pixelFactor(scale), Color{1.0f, 1.0f, 1.0f, 1.0f}, quads);
                for (std::size_t q = 0; q < quads.size(); q += 6) {
                    GL_CHECKED(glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(TextVertex) * 6, &quads[q]));
                    GL_CHECKED(glDrawArrays(GL_TRIANGLES, 0, 6));
                }
            };
            for (const TextRecord& r : world->getTextRecords())
                drawString(r.text, {r.x, r.y}, r.scale, r.color, worldMvp);
            for (const auto& shared : ui->getTexts()) {
                const ui::text::Text& t = *shared;
                drawString(t.text, text.anchorPosition(t.position, {kWidth, kHeight}, t.anchor, t.text, t.scale),
                           t.scale, t.color, uiMvp);
            }
        });

        // 8 000 sprites as in the sprite benchmarks (3 x 3 units), all in view.
        auto sprites = std::make_shared<Scene>(context, 1);
        const MeshAsset asset = makeQuadAsset(1.5f, 1.5f);
        const MaterialDesc desc = makeSpriteMaterial("@embed/Shaders/Basic", false);
        for (int i = 0; i < 8000; ++i) {
            const float x = static_cast<float>(i % 100) / 100.0f * 260.0f - 130.0f;
            const float y = static_cast<float>(i / 100) / 80.0f * 190.0f - 95.0f;
            sprites->spawnObject(asset, desc, {x, y}, 0)->setColor(0.5f, 0.5f, 0.9f, 1.0f);
        }
        sprites->updateCamera(viewWidth, 200.0f, 0.0f);
        const Figure spritePass = measure([](int) {}, [&](int) { sprites->draw(); });

        // A HUD of 2 000 texts that are all empty for now: they must cost
        // next to nothing.
        auto emptyHud = std::make_shared<UIManager>(context, 1);
        for (int i = 0; i < 2000; ++i)
            emptyHud->addText(static_cast<float>(i % 8) * 100.0f, static_cast<float>(i / 8) * 2.4f, "", 6.0f,
                              ui::text::Anchor::TopRight);
        static const std::vector<TextRecord> noWorldTexts;
        const Figure emptyPass = measure([](int) {}, [&](int) {
            text.drawTexts(noWorldTexts, emptyHud->getTexts(), nullptr, {kWidth, kHeight});
        });

        std::printf("Velmora text benchmark (%d x %d, %d UI texts of 40 characters changed every frame + %d world "
                    "labels, %zu characters; median of %d frames)\n",
                    kWidth, kHeight, kTexts, kTexts, characters, kFrames);
        print("text pass (one upload, one draw per pass)", textPass);
        print("reference: same quads, one draw per glyph", perCharacter);
        print("reference: 8 000 sprites", spritePass);
        print("2 000 empty UI texts", emptyPass);
        context->m_Renderer.shutdown();
    }

    glad_glDrawArrays = g_RealDrawArrays;
    glad_glDrawElementsBaseVertex = g_RealDrawElements;
    return 0;
}
