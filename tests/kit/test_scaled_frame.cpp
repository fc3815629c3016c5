// The frame drawn at the window's own pixels: at twice the frame's size it is the 800 x 600
// frame scaled by two but sharper (lines with at most one partly covered pixel on each side,
// glyphs with full-white stems); the box and its black bars in wide and tall windows; a window
// smaller than the frame; and the screenshot, the same at every scale.
#include <gtest/gtest.h>

#include "fresh_game.h"
#include "kit_support.h"

#include "game/ball.h"
#include "game/paddle.h"
#include "game/rules.h"
#include "render/arena.h"
#include "render/drawing_primitives.h"
#include "render/scene.h"

#include <allegro.h>
#include <alleggl.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// The root-mean-square difference per colour channel (0..255) that the frame drawn at twice its
// size may have from the 800 x 600 frame with each pixel made a 2 x 2 square: they differ only
// where edges are drawn sharper (antialiased lines, glyphs, the pictures' filtering). Fixed
// before it was measured.
const double MAX_RMSE_AT_TWICE = 12.0;

// A rally in flight, the same for every drawing: the ball half-way down, a score with a stem.
void set_up_rally() {
    fresh_game();
    const ol::Rgba blue(0, 0, 255, 255);
    player.set_colors(blue, blue);
    enemy.set_colors(blue, blue);
    player_score = 11;
    player_lives = 3;
    player.reposition(60, 40);
    enemy.reposition(-30, -20);
    ball.serve(60, 40, -11.5f);
    ball.waiting_for_serve = false;
    ball.z = -337.3f, ball.x = -50.2f, ball.y = 23.9f;
}

// The whole window's buffer, top row first, 4 bytes a pixel.
std::vector<uint8_t> read_window() {
    const int w = ol::Frame::WindowWidth(), h = ol::Frame::WindowHeight();
    std::vector<uint8_t> bottom_up(size_t(w) * h * 4), top_down(bottom_up.size());
    ol::Canvas::Flush();
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    for (int y = 0; y < h; y++)
        std::copy_n(bottom_up.data() + size_t(h - 1 - y) * w * 4, size_t(w) * 4,
                    top_down.data() + size_t(y) * w * 4);
    return top_down;
}

// The brightest colour channel of a read_window() pixel.
int brightness(const std::vector<uint8_t>& window, int w, int x, int y) {
    const uint8_t* p = &window[(size_t(y) * w + x) * 4];
    return std::max({p[0], p[1], p[2]});
}

// The frame drawn by draw() at 800 x 600, and in a window of the size given (whole).
struct Drawn {
    std::vector<uint8_t> frame, window;
};
Drawn draw_both(void (*draw)(), int w, int h) {
    Drawn d;
    draw();
    d.frame = read_screen();
    EXPECT_TRUE(resize_window(w, h));
    draw();
    d.window = read_window();
    return d;
}

double rmse_against_doubled(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& big) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < 2 * SCREEN_H; y++)
        for (int x = 0; x < 2 * SCREEN_W; x++)
            for (int c = 0; c < 3; c++, n++) {
                const double d = double(big[(size_t(y) * 2 * SCREEN_W + x) * 4 + c]) -
                                 double(frame[(size_t(y / 2) * SCREEN_W + x / 2) * 4 + c]);
                sum += d * d;
            }
    return std::sqrt(sum / double(n));
}

// Across an edge of the arena's near face, from outside in: black, at most one partly covered
// pixel, the face's full colour with no darker pixel inside it, at most one partly covered
// pixel, black. brightness_at(i) reads the i-th pixel along the way.
template <typename Read> void expect_crisp_edge(Read brightness_at, int count, const char* what) {
    int i = 0;
    while (i < count && brightness_at(i) == 0)
        i++;
    ASSERT_LT(i, count) << what << ": no edge";
    int partial_before = 0;
    for (; i < count && brightness_at(i) > 0 && brightness_at(i) < 255; i++)
        partial_before++;
    int full = 0;
    for (; i < count && brightness_at(i) == 255; i++)
        full++;
    int partial_after = 0;
    for (; i < count && brightness_at(i) > 0 && brightness_at(i) < 255; i++)
        partial_after++;
    EXPECT_LE(partial_before, 1) << what;
    EXPECT_GE(full, 3) << what << ": the face's three lines, a pixel or more each";
    EXPECT_LE(partial_after, 1) << what;
    EXPECT_EQ(i < count ? brightness_at(i) : 0, 0) << what << ": a seam, or more than one line";
}

class ScaledFrame : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { load_play_screen_assets(); }
    void SetUp() override { set_up_rally(); }
    void TearDown() override { resize_window(800, 600); }
};

TEST_F(ScaledFrame, PlayAtTwiceTheSizeIsTheFrameScaledByTwo) {
    const Drawn d = draw_both(draw_world_and_hud, 1600, 1200);
    const ol::FrameBox box = ol::Frame::Box();
    ASSERT_EQ(box.w, 1600);
    ASSERT_EQ(box.h, 1200);
    const double rmse = rmse_against_doubled(d.frame, d.window);
    EXPECT_LE(rmse, MAX_RMSE_AT_TWICE);
    printf("frame at 1600 x 1200 against the 800 x 600 one doubled: RMSE %.2f\n", rmse);

    // A stem of the score's digits ("11", centred near the bottom) at full white, as wide as
    // twice the frame's would be and more than a pixel.
    int widest_run = 0;
    for (int y = 2 * (SCREEN_H - 40); y < 2 * SCREEN_H; y++)
        for (int x = 2 * (SCREEN_W / 2 - 40), run = 0; x < 2 * (SCREEN_W / 2 + 40); x++) {
            const uint8_t* p = &d.window[(size_t(y) * 1600 + x) * 4];
            run = p[0] == 255 && p[1] == 255 && p[2] == 255 ? run + 1 : 0;
            widest_run = std::max(widest_run, run);
        }
    EXPECT_GE(widest_run, 3) << "the score's stems are not full white";
}

// At a whole scale and at a fractional one (where the lines of a face meet inside pixels):
// the near face's top edge down the middle column, its left edge along the middle row.
TEST_F(ScaledFrame, ArenaEdgesHaveAtMostOnePartlyCoveredPixelEachSide) {
    struct Case {
        int w, h;
    };
    for (const Case& c : {Case{1600, 1200}, Case{1920, 1080}}) {
        ASSERT_TRUE(resize_window(c.w, c.h));
        // The ball and the paddles away from the middle column and row.
        set_up_rally();
        ball.z = 0, ball.x = 40, ball.y = 40;
        player.reposition(100, 80);
        enemy.reposition(100, 80);
        draw_world_and_hud();
        const std::vector<uint8_t> window = read_window();
        const ol::FrameBox box = ol::Frame::Box();
        const int mid_x = box.x + box.w / 2, mid_y = box.y + box.h / 2;
        const std::string size = std::to_string(c.w) + " x " + std::to_string(c.h);
        expect_crisp_edge([&](int i) { return brightness(window, c.w, mid_x, box.y + i); },
                          box.h / 2, (size + ", top edge").c_str());
        expect_crisp_edge([&](int i) { return brightness(window, c.w, box.x + i, mid_y); },
                          box.w / 2, (size + ", left edge").c_str());
    }
}

TEST_F(ScaledFrame, PausedScreenAtTwiceTheSize) {
    const Drawn d = draw_both(draw_paused_screen, 1600, 1200);
    EXPECT_LE(rmse_against_doubled(d.frame, d.window), MAX_RMSE_AT_TWICE);
    // The sign, in the middle, at full white.
    int full = 0;
    for (int y = 1200 / 2 - 40; y < 1200 / 2 + 40; y++)
        for (int x = 1600 / 2 - 150; x < 1600 / 2 + 150; x++)
            full += brightness(d.window, 1600, x, y) == 255;
    EXPECT_GT(full, 200);
}

// Wider and taller than 4:3: the box in the middle, black bars on either side.
TEST_F(ScaledFrame, BoxAndBlackBarsInWideAndTallWindows) {
    struct Case {
        int w, h;
        ol::FrameBox box;
    };
    const Case cases[] = {{1920, 1080, {240, 0, 1440, 1080}}, {1080, 1920, {0, 555, 1080, 810}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(resize_window(c.w, c.h));
        const ol::FrameBox box = ol::Frame::Box();
        EXPECT_EQ(box.x, c.box.x);
        EXPECT_EQ(box.y, c.box.y);
        EXPECT_EQ(box.w, c.box.w);
        EXPECT_EQ(box.h, c.box.h);
        ol::Canvas::Fill(ol::Rgba(0, 255, 0, 255), ol::COLOR_AND_ALPHA);
        ol::GfxRend::Rect(0, 0, 400, 600, ol::Rgba(255, 0, 0, 255)); // the left half red
        ol::Canvas::Refresh();                                       // the bars cleared black
        const std::vector<uint8_t> window = read_window();
        auto at = [&](int x, int y) {
            const uint8_t* p = &window[(size_t(y) * c.w + x) * 4];
            return std::vector<int>{p[0], p[1], p[2]};
        };
        const std::vector<int> black = {0, 0, 0}, red = {255, 0, 0}, green = {0, 255, 0};
        const int right = box.x + box.w - 1, bottom = box.y + box.h - 1;
        EXPECT_EQ(at(box.x, box.y), red);
        EXPECT_EQ(at(box.x + box.w / 2 - 1, bottom), red);
        EXPECT_EQ(at(box.x + box.w / 2, box.y), green);
        EXPECT_EQ(at(right, bottom), green);
        EXPECT_EQ(at(0, 0), box.x > 0 || box.y > 0 ? black : red);
        EXPECT_EQ(at(c.w - 1, c.h - 1), black);
        if (box.x > 0) {
            EXPECT_EQ(at(box.x - 1, c.h / 2), black);
            EXPECT_EQ(at(right + 1, c.h / 2), black);
        } else {
            EXPECT_EQ(at(c.w / 2, box.y - 1), black);
            EXPECT_EQ(at(c.w / 2, bottom + 1), black);
        }
    }
}

// Smaller than the frame: the whole frame in the window, each of the near face's edges there.
TEST_F(ScaledFrame, WindowSmallerThanTheFrameShowsItWhole) {
    ASSERT_TRUE(resize_window(640, 480));
    draw_world_and_hud();
    const std::vector<uint8_t> window = read_window();
    const float s = 640.0f / SCREEN_W;
    const float left = get_point_x(-arena.width / 2, 0, 0) * s;
    const float right = get_point_x(arena.width / 2, 0, 0) * s;
    const float top = get_point_y(0, arena.height / 2, 0) * s;
    const float bottom = get_point_y(0, -arena.height / 2, 0) * s;
    auto lit_near = [&](float x, float y) {
        int best = 0;
        for (int dy = -3; dy <= 3; dy++)
            for (int dx = -3; dx <= 3; dx++) {
                const int px = int(x) + dx, py = int(y) + dy;
                if (px >= 0 && py >= 0 && px < 640 && py < 480)
                    best = std::max(best, brightness(window, 640, px, py));
            }
        return best;
    };
    const float mx = (left + right) / 2, my = (top + bottom) / 2;
    EXPECT_GT(lit_near(left, my), 150);
    EXPECT_GT(lit_near(right, my), 150);
    EXPECT_GT(lit_near(mx, top), 150);
    EXPECT_GT(lit_near(mx, bottom), 150);
}

// The screenshot as save_screenshot takes it, written to the scratch folder; the file's bytes.
std::vector<uint8_t> screenshot(const std::string& name) {
    ol::Bitmap image(SCREEN_W, SCREEN_H);
    image.CopyFromScreen(0, 0);
    const std::string path = scratch_folder() + "/" + name;
    EXPECT_TRUE(image.Save(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// At any scale the screenshot is the frame at its own size, byte for byte the one taken in a
// window of that size: the paused screen (the frame, a point's message, the sign) over it.
TEST_F(ScaledFrame, ScreenshotIsTheSameAtEveryScale) {
    win_lose_counter = 1; // the message after a point, in the HUD's font
    draw_paused_screen();
    const std::vector<uint8_t> at_frame_size = screenshot("at-800x600.png");
    ASSERT_GT(at_frame_size.size(), 1000u);
    struct Case {
        int w, h;
    };
    for (const Case& c : {Case{1600, 1200}, Case{1920, 1080}, Case{640, 480}}) {
        ASSERT_TRUE(resize_window(c.w, c.h));
        draw_paused_screen();
        const std::string name = "at-" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        EXPECT_TRUE(screenshot(name) == at_frame_size) << name;
    }
    win_lose_counter = 0;
}

} // namespace
