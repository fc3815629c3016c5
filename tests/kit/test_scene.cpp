// Whole frames of the game drawn on the real screen and read back: arena colours, the depth
// frame, the paddle outline, the heads-up display, the messages, the game-over screen and the
// screenshot.
#include <gtest/gtest.h>

#include "fresh_game.h"
#include "kit_support.h"
#include "null_platform.h"

#include "game/ball.h"
#include "game/paddle.h"
#include "game/rules.h"
#include "render/arena.h"
#include "render/camera.h"
#include "render/drawing_primitives.h"
#include "render/scene.h"
#include "render/fonts.h"
#include "render/pictures.h"
#include "shell/frame_loop.h"
#include "shell/globals.h"

#include <allegro.h>
#include <loadpng.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

const ol::Rgba OUTLINE_GREEN(0, 255, 0, 255);
const ol::Rgba OUTLINE_MAGENTA(255, 0, 255, 255);
const int INK = 60; // a channel above this counts as drawn on the black screen

struct Screen {
    std::vector<uint8_t> px = read_screen();
    Pixel at(int x, int y) const {
        const uint8_t* p = &px[(size_t(y) * SCREEN_W + x) * 4];
        return Pixel{p[0], p[1], p[2], p[3]};
    }
    bool inked(int x, int y) const {
        Pixel p = at(x, y);
        return p.r > INK || p.g > INK || p.b > INK;
    }
    bool is(int x, int y, int r, int g, int b, int tolerance = 3) const {
        Pixel p = at(x, y);
        return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
               std::abs(p.b - b) <= tolerance;
    }
    // The smallest box holding every inked pixel inside [x0, x1] x [y0, y1].
    using Box = InkBox;
    Box ink_box(int x0, int y0, int x1, int y1) const { return ::ink_box(px, x0, y0, x1, y1, INK); }
};

class Scene : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        load_play_screen_assets();
        set_colors();
    }

    // A game just begun: the ball waits on the player's paddle in the middle. Sounds are
    // recorded, not played.
    void SetUp() override {
        ASSERT_TRUE(LargeFont.IsValid());
        ASSERT_GT(life_img.Width(), 0);
        null_platform::reset_input();
        mixer.start();
        fresh_game();
        const ol::Rgba blue(0, 0, 255, 255);
        player.set_colors(blue, blue);
        enemy.set_colors(blue, blue);
    }

    void TearDown() override {
        mixer.stop();
        null_platform::reset_input();
    }

    null_platform::RecordingMixer mixer;

    // What the frame loop does around the drawing, minus the flip. The drawing works out the
    // arena's colour from the level itself.
    static Screen frame() {
        clear_screen();
        finish_frame();
        return Screen();
    }
};

TEST_F(Scene, ArenaColourFollowsTheLevel) {
    struct Case {
        float difficulty;
        int level, r, g, b;
    };
    const Case cases[] = {
        {0.024f, 1, 255, 0, 0},       {0.0285f, 5, 255, 0, 0},   {0.0295f, 6, 180, 0, 144},
        {0.0335f, 10, 180, 0, 144},   {0.0345f, 11, 0, 81, 173}, {0.0685f, 45, 255, 255, 0},
        {0.0695f, 46, 255, 255, 255},
    };
    for (const Case& c : cases) {
        difficulty_level = c.difficulty;
        ASSERT_EQ(level_number(), c.level);
        Screen s = frame();
        // The middle row of the near frame's top edge, and of its left edge.
        EXPECT_TRUE(s.is(400, 74, c.r, c.g, c.b)) << "level " << c.level;
        EXPECT_TRUE(s.is(101, 300, c.r, c.g, c.b)) << "level " << c.level;
    }
}

// While the ball waits the frame through it coincides with the near frame; in flight it
// marks the ball's depth between the two faces.
TEST_F(Scene, DepthFrameFollowsTheBall) {
    Screen waiting = frame();
    for (int y = 77; y <= 200; y++)
        ASSERT_FALSE(waiting.is(400, y, 255, 0, 0, 60)) << "row " << y;

    ball.waiting_for_serve = false;
    ball.z = -350;
    Screen flying = frame();
    const int top = int(get_point_y(0, -arena.height / 2, ball.z) + 0.5f);
    bool found = false;
    for (int y = top - 2; y <= top; y++)
        found = found || flying.is(400, y, 255, 0, 0, 60);
    EXPECT_TRUE(found) << "no frame near row " << top;
    for (int y = 77; y < top - 4; y++)
        ASSERT_FALSE(flying.is(400, y, 255, 0, 0, 60)) << "row " << y;
}

// The three nested outlines make a band three pixels wide whose outer edge lies one pixel
// outside the hit rectangle. The first frame shows the second colour, the next the first.
TEST_F(Scene, PaddleOutlineBandAndColourToggle) {
    // x 0.5 puts the 75-wide rectangle on whole pixels: columns 363 to 437, rows 275 to 324.
    player.reposition(0.5f, 0);
    ball.set_for_serve(-200, 0); // it is taller than the paddle: out of the way
    enemy.reposition(200, 150);
    player.set_colors(OUTLINE_MAGENTA, OUTLINE_GREEN);
    const int left = 363, right = 437, top = 275, bottom = 324;

    Screen s = frame();
    for (int y : {290, 300, 310}) {
        for (int x : {left - 1, left, left + 1, right - 1, right, right + 1})
            EXPECT_TRUE(s.is(x, y, 0, 255, 0)) << x << "," << y;
        EXPECT_FALSE(s.inked(left - 2, y)) << y;
        EXPECT_FALSE(s.inked(right + 2, y)) << y;
        EXPECT_FALSE(s.is(left + 2, y, 0, 255, 0)) << y;
        EXPECT_FALSE(s.is(right - 2, y, 0, 255, 0)) << y;
    }
    for (int x : {380, 400, 420}) {
        for (int y : {top - 1, top, top + 1, bottom - 1, bottom, bottom + 1})
            EXPECT_TRUE(s.is(x, y, 0, 255, 0)) << x << "," << y;
        EXPECT_FALSE(s.inked(x, top - 2)) << x;
        EXPECT_FALSE(s.inked(x, bottom + 2)) << x;
        EXPECT_FALSE(s.is(x, top + 2, 0, 255, 0)) << x;
        EXPECT_FALSE(s.is(x, bottom - 2, 0, 255, 0)) << x;
    }

    Screen next = frame();
    EXPECT_TRUE(next.is(left, 300, 255, 0, 255));
    EXPECT_TRUE(next.is(right, 300, 255, 0, 255));
}

// The level number's pen ends 30 pixels from the right edge, its base line one ascender
// below 20. Where its ink ends within its advance is measured from the same text printed at a
// known place.
TEST_F(Scene, LevelNumberIsRightAligned) {
    for (float difficulty : {0.024f, 0.0335f, 0.0705f}) {
        difficulty_level = difficulty;
        char text[16];
        snprintf(text, sizeof text, "%d", level_number());
        SCOPED_TRACE(text);
        clear_screen();
        LargeFont.Print(text, 300, 300);
        Screen::Box alone = Screen().ink_box(250, 200, 550, 350);
        ASSERT_FALSE(alone.empty());

        clear_screen();
        draw_hud();
        Screen s;
        Screen::Box ink = s.ink_box(500, 0, 799, 100);
        ASSERT_FALSE(ink.empty());
        const int pen_x = 770 - LargeFont.Width(text);
        const int base = LargeFont.Height(text) + 20;
        EXPECT_EQ(ink.right, pen_x + alone.right - 300);
        EXPECT_EQ(ink.bottom, base + alone.bottom - 300);
        EXPECT_LE(ink.right, 769);
        EXPECT_GE(ink.right, 763);
        EXPECT_GE(ink.top, 20);
    }
}

TEST_F(Scene, OneIconPerLifeLeft) {
    struct Case {
        float lives;
        int icons;
    };
    const int spacer = life_img.Width() + 20;
    const int size = life_img.Width();
    const int new_game = (int)start_lives;
    for (Case c :
         {Case{start_lives, new_game}, Case{2.5f, 3}, Case{1, 1}, Case{0, 0}, Case{-1, 0}}) {
        player_lives = c.lives;
        clear_screen();
        draw_hud();
        Screen s;
        SCOPED_TRACE(testing::Message() << "lives " << c.lives);
        Screen::Box first = s.ink_box(36, 26, 36 + size - 1, 26 + size - 1);
        for (int i = 0; i < new_game + 2; i++) {
            const int x0 = 36 + i * spacer;
            Screen::Box icon = s.ink_box(x0, 26, x0 + size - 1, 26 + size - 1);
            EXPECT_EQ(!icon.empty(), i < c.icons) << "slot " << i;
            if (i < c.icons) {
                EXPECT_EQ(icon.left, first.left + i * spacer) << "slot " << i;
                EXPECT_EQ(icon.top, first.top) << "slot " << i;
            }
            // Nothing between the icons, nothing around the row.
            EXPECT_TRUE(s.ink_box(x0 + size, 20, x0 + spacer - 1, 60).empty()) << "gap " << i;
        }
        EXPECT_TRUE(s.ink_box(0, 0, 320, 25).empty());
        EXPECT_TRUE(s.ink_box(0, 26 + size, 320, 70).empty());
    }
}

// The score is centred on x = 400 and stands on a base line half an ascender above y = 580.
TEST_F(Scene, ScoreIsCentredAtTheBottom) {
    for (float score : {0.0f, 250.0f, 1234567.0f}) {
        player_score = score;
        clear_screen();
        draw_hud();
        Screen s;
        Screen::Box ink = s.ink_box(0, 500, 799, 599);
        const std::string text = format_score(score);
        SCOPED_TRACE(text);
        ASSERT_FALSE(ink.empty());
        EXPECT_NEAR((ink.left + ink.right) / 2.0, 400, 4);
        EXPECT_NEAR(ink.right - ink.left + 1, LargeFont.Width(text), 6);
        EXPECT_NEAR(ink.bottom, 580 - LargeFont.Height(text) / 2 - 1, 1);
    }
}

// In every frame of the pause the message shows and the click latch is cleared; outside the
// pause neither happens.
TEST_F(Scene, MessageAfterAPoint) {
    struct Case {
        float pause;
        bool foul;
        const char* text; // null: no message
    };
    for (Case c : {Case{75, true, "FOUL"}, Case{0.5f, false, "POINT"}, Case{0, true, nullptr}}) {
        win_lose_counter = c.pause;
        player_foul = c.foul;
        mouse_up = true;
        Screen s = frame();
        SCOPED_TRACE(c.text ? c.text : "none");
        // The message stands above (400, 200), clear of the paddles and the far frame.
        Screen::Box ink = s.ink_box(250, 120, 550, 199);
        if (!c.text) {
            EXPECT_TRUE(ink.empty());
            EXPECT_TRUE(mouse_up);
            continue;
        }
        EXPECT_FALSE(mouse_up);
        ASSERT_FALSE(ink.empty());
        EXPECT_NEAR((ink.left + ink.right) / 2.0, 400, 4);
        EXPECT_NEAR(ink.right - ink.left + 1, LargeFont.Width(c.text), 6);
        EXPECT_NEAR(ink.bottom, 200 - LargeFont.Height(c.text) / 2 - 1, 1);
    }
}

// The game-over screen stays while any button is held from the last point on, leaves on a
// fresh left press once everything was released, and starts a new game in the same frame.
TEST_F(Scene, GameOverWaitsForAFreshClick) {
    player_lives = -1;
    player_score = 1200;
    difficulty_level = 0.03f;
    game_over_counter = 150;
    mouse_up = false;
    mouse_b = 1;

    // Button states the hand goes through, each held for a while; all but the last must
    // leave the screen up.
    const int held[] = {1, 3, 2, 3, 0};
    std::atomic<bool> returned{false}, timed_out{false};
    std::atomic<int> left_at_step{-1};
    std::thread hand([&] {
        using namespace std::chrono_literals;
        for (int i = 0; i < int(sizeof held / sizeof held[0]); i++) {
            mouse_b = held[i];
            std::this_thread::sleep_for(80ms);
            if (returned && left_at_step < 0)
                left_at_step = i;
        }
        mouse_b = 1;
        for (int i = 0; i < 300 && !returned; i++)
            std::this_thread::sleep_for(10ms);
        if (!returned) {
            timed_out = true;
            key[KEY_ESC] = 1; // let the test end
        }
    });
    finish_frame();
    returned = true;
    hand.join();
    mouse_b = 0;

    EXPECT_EQ(left_at_step, -1) << "left while the buttons went " << held[left_at_step];
    EXPECT_FALSE(timed_out);
    EXPECT_EQ(game_over_counter, 0);
    EXPECT_EQ(player_lives, start_lives);
    EXPECT_EQ(player_score, 0);
    EXPECT_EQ(level_number(), 1);
    EXPECT_FALSE(mouse_up); // the click that left does not serve
    EXPECT_TRUE(ball.waiting_for_serve);
}

TEST_F(Scene, EscapeLeavesTheGameOverScreen) {
    player_lives = -1;
    game_over_counter = 150;
    mouse_up = false;
    key[KEY_ESC] = 1;
    finish_frame();
    EXPECT_EQ(game_over_counter, 0);
    EXPECT_EQ(player_lives, start_lives);
    EXPECT_EQ(player_score, 0);
}

// F12 writes the frame drawn so far beside the executable, as the back buffer holds it.
TEST_F(Scene, ScreenshotHoldsTheFrame) {
    const std::string path = ol::Setup::ToAbsolutePathname("screenshot.png");
    remove(path.c_str());
    player_score = 4500;
    win_lose_counter = 10;
    player_foul = true;
    key[KEY_F12] = 1;
    Screen s = frame();
    key[KEY_F12] = 0;

    BITMAP* shot = load_png(path.c_str(), nullptr);
    ASSERT_NE(shot, nullptr) << path;
    ASSERT_EQ(shot->w, SCREEN_W);
    ASSERT_EQ(shot->h, SCREEN_H);
    const int depth = bitmap_color_depth(shot);
    int mismatches = 0, inked = 0;
    for (int y = 0; y < SCREEN_H; y += 3)
        for (int x = 0; x < SCREEN_W; x += 3) {
            int c = getpixel(shot, x, y);
            Pixel p = s.at(x, y);
            if (std::abs(getr_depth(depth, c) - p.r) > 1 ||
                std::abs(getg_depth(depth, c) - p.g) > 1 ||
                std::abs(getb_depth(depth, c) - p.b) > 1)
                mismatches++;
            inked += s.inked(x, y);
        }
    destroy_bitmap(shot);
    remove(path.c_str());
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(inked, 1000); // the frame was more than a black screen
}

} // namespace
