// The frame started from the layer of what does not move comes out pixel for pixel, every
// channel, as the frame cleared and drawn whole; the layer is drawn again exactly when what it
// shows changes, and not otherwise; it follows the frame into the framebuffer object of a
// window that is not the frame's size, and the window's own buffer back.
#include <gtest/gtest.h>

#include "fresh_game.h"
#include "kit_support.h"

#include "game/ball.h"
#include "game/paddle.h"
#include "game/rules.h"
#include "render/arena.h"
#include "render/camera.h"
#include "render/fonts.h"
#include "render/scene.h"
#include "render/static_layer.h"

#include <allegro.h>
#include <xalleg.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The frame as drawn before the layer: the clear, both faces, then the same moving world and
// HUD the game's frame draws over its layer.
std::vector<uint8_t> cleared_and_drawn_whole() {
    update_arena_color();
    clear_screen();
    arena.draw();
    draw_moving_world_and_hud();
    return read_screen();
}

// The game's frame; the back buffer first filled with a colour the frame must not show, so that
// a pixel the layer leaves out shows.
std::vector<uint8_t> started_from_the_layer() {
    ol::Canvas::Fill(ol::Rgba(0, 255, 0, 77), ol::COLOR_AND_ALPHA);
    draw_world_and_hud();
    return read_screen();
}

// The first pixel where the two differ, as text, or "" when every byte agrees.
std::string first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size())
        return "sizes differ";
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) {
            const size_t p = i / 4;
            const int x = int(p % SCREEN_W), y = int(p / SCREEN_W);
            return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                   std::to_string(i % 4) + ": " + std::to_string(a[i]) + " against " +
                   std::to_string(b[i]);
        }
    return "";
}

class StaticLayer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        load_play_screen_assets();
        set_colors();
    }
    void SetUp() override {
        ASSERT_TRUE(ol::Layer::Offered()) << "no framebuffer objects on this OpenGL";
        fresh_game();
        const ol::Rgba blue(0, 0, 255, 255);
        player.set_colors(blue, blue);
        enemy.set_colors(blue, blue);
        camera.set_to_origin();
    }
    void TearDown() override {
        camera.set_to_origin();
        resize_window(800, 600);
    }
};

// Game states by what they put where: the ball waiting on the near face, in flight at depths
// between the faces and on the far one, the level's colour changed, the camera panned so that
// the paddles run under the HUD, a game far on with a score and no lives.
TEST_F(StaticLayer, FrameEqualsTheFrameClearedAndDrawnWhole) {
    struct Case {
        const char* what;
        float ball_z, ball_x, ball_y;
        float difficulty;
        float camera_x, camera_y;
        float lives, score;
    };
    const Case cases[] = {
        {"ball waiting", 0, 0, 0, 0.024f, 0, 0, 4, 0},
        {"rally half way", -350, -80, 40, 0.024f, 0, 0, 4, 100},
        {"ball near the far face", -690.5f, 120, -90, 0.027f, 0, 0, 3, 12350},
        {"ball on the far face", -700, 0, 0, 0.027f, 0, 0, 3, 12350},
        {"level 6 colour", -120, 10, 10, 0.0295f, 0, 0, 2, 500},
        {"white arena", -420, 200, 150, 0.0695f, 0, 0, 1, 999999},
        {"camera panned, paddle under the HUD", -200, -250, -200, 0.024f, 23.5f, -160, 4, 0},
        {"camera panned the other way", -50, 280, 210, 0.0345f, -41, 97.25f, 0, 1e6f},
        {"camera back home", -300, 0, 0, 0.024f, 0, 0, -1, 1234567},
    };
    for (const Case& c : cases) {
        ball.waiting_for_serve = c.ball_z == 0;
        ball.z = c.ball_z, ball.x = c.ball_x, ball.y = c.ball_y;
        player.reposition(c.ball_x, c.ball_y);
        enemy.reposition(-c.ball_x / 2, -c.ball_y / 2);
        difficulty_level = c.difficulty;
        camera.x = c.camera_x, camera.y = c.camera_y;
        player_lives = c.lives, player_score = c.score;
        const std::vector<uint8_t> layered = started_from_the_layer();
        const std::vector<uint8_t> whole = cleared_and_drawn_whole();
        EXPECT_EQ(first_difference(layered, whole), "") << c.what;
        // Drawn again from the layer as it now stands, nothing changed: the same frame.
        EXPECT_EQ(first_difference(started_from_the_layer(), whole), "") << c.what << ", again";
    }
}

// The layer is drawn into only when what it shows changes: the camera, the arena's colour (by
// the level) or size; the ball, the paddles, the score and the lives do not touch it. A change
// is drawn into it once it holds for a second frame; a camera moving frame after frame never
// is, and each of those frames is still the frame drawn whole.
TEST_F(StaticLayer, DrawnAgainOnlyWhenWhatItShowsChanges) {
    struct Step {
        const char* what;
        void (*change)();
        bool redraws;
    };
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"the ball and the paddles",
         [] {
             ball.waiting_for_serve = false;
             ball.z = -333, ball.x = 50;
             player.reposition(90, -40);
             enemy.reposition(-20, 10);
         },
         false},
        {"score and lives", [] { player_score = 4200, player_lives = 1; }, false},
        {"a level within the colour's band", [] { difficulty_level = 0.0265f; }, false},
        {"the level's colour", [] { difficulty_level = 0.0295f; }, true},
        {"the camera's x", [] { camera.x = 12; }, true},
        {"the camera's y", [] { camera.y = -7.5f; }, true},
        {"the camera home", [] { camera.set_to_origin(); }, true},
        {"the arena's depth", [] { arena.set(arena.width, arena.height, -650); }, true},
        {"the arena's size back", [] { arena.set(arena_width, arena_height, arena_depth); }, true},
        {"nothing again", [] {}, false},
    };
    started_from_the_layer();
    started_from_the_layer();
    for (const Step& s : steps) {
        const long before = ol::Layer::Redraws();
        s.change();
        started_from_the_layer();
        started_from_the_layer();
        started_from_the_layer();
        EXPECT_EQ(ol::Layer::Redraws() - before, s.redraws ? 1 : 0) << s.what;
    }

    const long before = ol::Layer::Redraws();
    for (int i = 1; i <= 5; i++) {
        camera.x = 3.25f * i;
        EXPECT_EQ(first_difference(started_from_the_layer(), cleared_and_drawn_whole()), "")
            << "camera moving, frame " << i;
    }
    EXPECT_EQ(ol::Layer::Redraws() - before, 0) << "while the camera moves";
    started_from_the_layer();
    EXPECT_EQ(ol::Layer::Redraws() - before, 1) << "once it holds still";
}

// The kit's layer by itself, whatever is drawn into it: laid down, the frame holds exactly the
// layer, on any background, with nothing, a little, or more separate pieces than the layer
// keeps rectangles for (then laid as one box).
TEST_F(StaticLayer, LaidDownItIsTheLayerByteForByte) {
    struct Case {
        const char* what;
        ol::Rgba background;
        void (*draw)();
    };
    const Case cases[] = {
        {"nothing", ol::Rgba::BLACK, [] {}},
        {"a few rectangles, one half covered", ol::Rgba::BLACK,
         [] {
             ol::GfxRend::Rect(10, 10, 100, 3, ol::Rgba(255, 0, 0, 255));
             ol::GfxRend::Rect(10.5f, 40.25f, 7, 300, ol::Rgba(0, 255, 0, 128));
             ol::GfxRend::Rect(60, 40, 7, 300, ol::Rgba(0, 0, 255, 255));
         }},
        {"a grey background half transparent", ol::Rgba(40, 80, 120, 128),
         [] { ol::GfxRend::Rect(200, 200, 50, 50, ol::Rgba(255, 255, 255, 200)); }},
        {"more pieces in a row than kept", ol::Rgba::BLACK,
         [] {
             for (int x = 0; x < 800; x += 2)
                 ol::GfxRend::Rect(float(x), 300, 1, 1, ol::Rgba(255, 255, 0, 255));
         }},
        {"more rectangles than kept", ol::Rgba::BLACK,
         [] {
             for (int y = 0; y < 600; y += 2)
                 for (int x = (y / 2) % 7; x < 800; x += 160)
                     ol::GfxRend::Rect(float(x), float(y), 3, 1, ol::Rgba(0, 255, 255, 255));
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ol::Layer::BeginDrawing(c.background)) << c.what;
        c.draw();
        ol::Layer::EndDrawing();
        ol::Canvas::Fill(ol::Rgba(0, 255, 0, 77), ol::COLOR_AND_ALPHA);
        ASSERT_TRUE(ol::Layer::LayDown()) << c.what;
        const std::vector<uint8_t> laid = read_screen();
        ol::Canvas::Fill(c.background, ol::COLOR_AND_ALPHA);
        c.draw();
        EXPECT_EQ(first_difference(laid, read_screen()), "") << c.what;
    }
}

// In a window that is not the frame's size the frame is drawn into its framebuffer object; the
// layer is laid there, and the frame is the one drawn whole. Back at the frame's size, the
// same in the window's own buffer.
TEST_F(StaticLayer, FollowsTheFrameIntoAndOutOfTheFramebufferObject) {
    ball.waiting_for_serve = false;
    ball.z = -250, ball.x = 30, ball.y = -20;
    ASSERT_TRUE(resize_window(1000, 700));
    ASSERT_TRUE(ol::Frame::DrawnOffScreen());
    const std::vector<uint8_t> whole_off = cleared_and_drawn_whole();
    EXPECT_EQ(first_difference(started_from_the_layer(), whole_off), "") << "off screen";
    ASSERT_TRUE(resize_window(800, 600));
    ASSERT_FALSE(ol::Frame::DrawnOffScreen());
    const std::vector<uint8_t> whole_straight = cleared_and_drawn_whole();
    EXPECT_EQ(first_difference(started_from_the_layer(), whole_straight), "") << "straight";
}

} // namespace

namespace {

// A screen opened anew (a new OpenGL context) holds no layer: the first frame draws it again,
// and the frame is still the one drawn whole. The fonts and pictures are reloaded for the new
// context, as the tests after this one expect them.
TEST_F(StaticLayer, ScreenOpenedAnewDrawsTheLayerAgain) {
    ball.waiting_for_serve = false;
    ball.z = -400, ball.x = -60, ball.y = 35;
    started_from_the_layer();
    ASSERT_TRUE(ol::Layer::Ready());
    ASSERT_TRUE(ol::Setup::SetupScreen(800, 600, true, 32, 8, 0));
    // The old context's textures went with it.
    LargeFont.Load(data_file("fonts/scifi2k2.ttf").c_str(), font_size, font_size, ol::Rgba::WHITE,
                   0, true);
    load_play_screen_assets();
    EXPECT_FALSE(ol::Layer::Ready());
    const long before = ol::Layer::Redraws();
    const std::vector<uint8_t> layered = started_from_the_layer();
    EXPECT_EQ(ol::Layer::Redraws() - before, 1);
    EXPECT_EQ(first_difference(layered, cleared_and_drawn_whole()), "");
}

} // namespace
