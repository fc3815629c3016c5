// The game's screens, drawn into the back buffer and not shown: the frame (the world from back
// to front, the heads-up display, the message after a point), GAME OVER and the paused frame;
// and the screenshot of what is drawn.
#include "scene.h"

#include "../game/ball.h"
#include "../game/paddle.h"
#include "../game/rules.h"
#include "arena.h"
#include "fonts.h"
#include "pictures.h"

#include <allegro.h>
#include <cstdio>
#include <cstdint>
#include <cstring>

// --- Heads-up display layout, pixels ---------------------------------------------------------
static const int hud_margin_x = 30;      // left margin of the lives, right margin of the level
static const int hud_margin_y = 20;      // top margin
static const int life_gap = 20;          // space between two life icons
static const int life_inset = 6;         // further offset of the icons from both margins
static const int score_from_bottom = 20; // the score's centre point above the bottom edge

static const char* const screenshot_file = "screenshot.png";
static const char* const paused_sign = "PAUSED";

// Written the way an output stream writes a float by default: six significant digits, trailing
// zeros dropped, exponent form when the exponent is below -4 or at least 6. At most 13
// characters, within a string's own small buffer: no heap.
std::string format_score(float score) {
    char buf[32];
    snprintf(buf, sizeof buf, "%g", static_cast<double>(score));
    return std::string(buf);
}

// The HUD texts, rebuilt only when their number changes. Each fits the string's own small
// buffer, so even a rebuild does not touch the heap.
static std::string level_text;
static int level_text_number = 0;
static bool level_text_valid = false;
static std::string score_text;
static uint32_t score_text_bits = 0;
static bool score_text_valid = false;

static const std::string& current_level_text(int level) {
    if (!level_text_valid || level != level_text_number) {
        char buf[16];
        snprintf(buf, sizeof buf, "%d", level);
        level_text = buf;
        level_text_number = level;
        level_text_valid = true;
    }
    return level_text;
}

static const std::string& current_score_text(float score) {
    // Compared bit for bit, so that -0 and 0 each get their own text.
    uint32_t bits;
    memcpy(&bits, &score, sizeof bits);
    if (!score_text_valid || bits != score_text_bits) {
        score_text = format_score(score);
        score_text_bits = bits;
        score_text_valid = true;
    }
    return score_text;
}

void print_center_middle(const std::string& text, float x, float y, ol::TextRenderer* tr) {
    int h = tr->Height(text) / 2;
    int w = tr->Width(text) / 2;
    tr->Print(text, static_cast<int>(x - w), static_cast<int>(y - h));
}

void draw_hud() {
    const int start_x = hud_margin_x;
    const int start_y = hud_margin_y;
    const int life_spacer = life_img.Width() + life_gap;

    for (int i = 0; static_cast<float>(i) < player_lives; i++) {
        life_img.Blit(static_cast<float>(i * life_spacer + start_x + life_inset),
                      static_cast<float>(start_y + life_inset), 1.0f);
    }

    const std::string& level = current_level_text(level_number());
    float x = static_cast<float>(SCREEN_W - start_x - LargeFont.Width(level));
    float y = static_cast<float>(LargeFont.Height(level) + start_y);
    LargeFont.Print(level, static_cast<int>(x), static_cast<int>(y));

    print_center_middle(current_score_text(player_score), static_cast<float>(SCREEN_W / 2),
                        static_cast<float>(SCREEN_H - score_from_bottom), &LargeFont);
}

// The GAME OVER screen, whole.
void draw_game_over_screen() {
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    print_center_middle("GAME OVER", static_cast<float>(SCREEN_W / 2),
                        static_cast<float>(SCREEN_H / 2), &LargeFont);
    draw_hud();
}

// The frame drawn so far, at its own size whatever the window's (the kit draws it again at
// 1 x 1 for this), written beside the executable, or in the working directory when
// that folder is read-only. A file that cannot be written is simply not written; the picture
// and its texture go away either way.
void save_screenshot() {
    ol::Bitmap screen_image(SCREEN_W, SCREEN_H);
    screen_image.CopyFromScreen(0, 0);
    screen_image.Save(ol::Setup::ToWritablePathname(screenshot_file).c_str());
    screen_image.UnloadFromGPU();
}

// The world from back to front and the heads-up display, over the whole frame.
void draw_world_and_hud() {
    update_arena_color(); // the level's colour, whatever step or wait changed the level last
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    arena.draw(); // the near and far faces
    draw_moving_world_and_hud();
}

void draw_moving_world_and_hud() {
    // The frame through the ball shows its depth. Where it coincides with a face (the waiting
    // ball lies on the near one) that face is already drawn: drawing it again would only
    // darken the smoothed fringes and cost a dozen lines.
    if (ball.z != 0 && ball.z != arena.depth)
        arena.draw_frame(ball.z);
    enemy.draw();
    ball.draw();
    player.draw();

    draw_hud();
}

// The message after a point, as long as the pause after it lasts.
static void draw_point_message() {
    print_center_middle(player_foul ? "FOUL" : "POINT", static_cast<float>(SCREEN_W / 2),
                        static_cast<float>(SCREEN_H / 3), &LargeFont);
}

void draw_screen() {
    player.swap_colors();
    enemy.swap_colors();

    draw_world_and_hud();

    if (win_lose_counter > 0)
        draw_point_message();
}

// The frame as the game stood, without the paddles' colour toggle, and the sign in the HUD's
// font where GAME OVER stands; over the whole frame, like the frame of a pass.
void draw_paused_screen() {
    draw_world_and_hud();
    if (win_lose_counter > 0)
        draw_point_message();
    print_center_middle(paused_sign, static_cast<float>(SCREEN_W / 2),
                        static_cast<float>(SCREEN_H / 2), &LargeFont);
}
