// One frame of the game: the world from back to front, the heads-up display, the message after
// a point, the modal game-over screen and the F12 screenshot; the wait that the title screen
// and the game-over screen share, and the pause while the player is away.
#include "scene.h"

#include "../game/ball.h"
#include "../game/focus_watch.h"
#include "../game/paddle.h"
#include "../game/rules.h"
#include "../shell/globals.h"
#include "../sound/sound_effects.h"
#include "../timing/clock.h"
#include "../timing/fps_counter.h"
#include "arena.h"
#include "fonts.h"
#include "pictures.h"

#include <allegro.h>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <thread>

// --- Heads-up display layout, pixels ---------------------------------------------------------
static const int hud_margin_x = 30;      // left margin of the lives, right margin of the level
static const int hud_margin_y = 20;      // top margin
static const int life_gap = 20;          // space between two life icons
static const int life_inset = 6;         // further offset of the icons from both margins
static const int score_from_bottom = 20; // the score's centre point above the bottom edge

static const char* const screenshot_file = "screenshot.png";
static const char* const paused_sign = "PAUSED";
// Pause between two looks at the mouse and the keys while a screen waits, milliseconds. Far
// shorter than any click; at 1 ms the wakeups alone cost a few per cent of a core.
static const int wait_rest_ms = 10;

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

static void sleep_between_looks() {
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_rest_ms));
}

void (*rest_between_looks)() = sleep_between_looks;

// Draws the waiting screen again once waiting_redraw_ms have passed since it was last drawn.
static void redraw_when_due(void (*redraw)(), long long& drawn_at) {
    if (redraw == nullptr)
        return;
    const long long now = clock_ms();
    if (now - drawn_at >= waiting_redraw_ms) {
        redraw();
        drawn_at = now;
    }
}

// Allegro keeps mouse_b and key current in the background; the wait only looks, resting a
// moment between looks.
bool wait_for_click_or_escape(void (*redraw)()) {
    long long drawn_at = clock_ms();
    bool was_away = false; // a wait begun while away silences the hum at its first look
    while (!close_requested) {
        focus_watch.update();
        const bool away = focus_watch.away();
        if (away && !was_away)
            silence_paddle_sound();
        if (focus_watch.take_return()) {
            mouse_up = false; // the click that brought the focus back
            restore_paddle_sound();
        }
        was_away = away;
        if (!away) {
            if (mouse_b == 0)
                mouse_up = true;
            if ((mouse_b & 1) && mouse_up)
                return true;
            if (key[KEY_ESC])
                return true;
        }
        redraw_when_due(redraw, drawn_at);
        rest_between_looks();
    }
    return false;
}

// The GAME OVER screen, whole, shown.
static void draw_game_over() {
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    print_center_middle("GAME OVER", static_cast<float>(SCREEN_W / 2),
                        static_cast<float>(SCREEN_H / 2), &LargeFont);
    draw_hud();
    ol::Canvas::Refresh();
}

// Shows the game-over screen once and waits for a fresh left click or Escape; then a new game
// begins in this same frame. Returns false when a close request ended the wait instead: no new
// game then, and the run ends after this frame.
static bool game_over_screen() {
    draw_game_over();

    // However long the player looks at this screen, the wait is no frame time: left in a
    // measurement it would make the next game's time scale huge.
    ol::FpsCounter::Pause();
    const bool answered = wait_for_click_or_escape(draw_game_over);
    ol::FpsCounter::Resume();
    if (!answered)
        return false;
    start_new_game();
    return true;
}

// The frame drawn so far, written beside the executable, or in the working directory when
// that folder is read-only. A file that cannot be written is simply not written; the picture
// and its texture go away either way.
static void save_screenshot() {
    ol::Bitmap screen_image(SCREEN_W, SCREEN_H);
    screen_image.CopyFromScreen(0, 0);
    screen_image.Save(ol::Setup::ToWritablePathname(screenshot_file).c_str());
    screen_image.UnloadFromGPU();
}

// The world from back to front and the heads-up display.
static void draw_world_and_hud() {
    update_arena_color(); // the level's colour, whatever step or wait changed the level last
    arena.draw();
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

    if (win_lose_counter > 0) {
        draw_point_message();
        mouse_up = false;
    } else if (game_over_counter > 0) {
        // The game-over screen has shown itself; the buffer it leaves behind holds nothing of
        // the new game, so its first frame is drawn afresh before the frame loop shows it.
        if (game_over_screen()) {
            ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
            draw_world_and_hud();
        }
    }

    if (key[KEY_F12])
        save_screenshot();
}

// The frame as the game stood, without draw_screen's side effects (the paddles' colour toggle,
// the click latch, the GAME OVER wait, the screenshot), and the sign in the HUD's font where
// GAME OVER stands.
void draw_paused_screen() {
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    draw_world_and_hud();
    if (win_lose_counter > 0)
        draw_point_message();
    print_center_middle(paused_sign, static_cast<float>(SCREEN_W / 2),
                        static_cast<float>(SCREEN_H / 2), &LargeFont);
    ol::Canvas::Refresh();
}

void wait_while_away(void (*redraw)()) {
    // The time away is no frame time: the first frame after it runs at the time scale of the
    // last one before.
    ol::FpsCounter::Pause();
    silence_paddle_sound();
    redraw();
    long long drawn_at = clock_ms();
    while (!close_requested) {
        focus_watch.update();
        if (!focus_watch.away())
            break;
        redraw_when_due(redraw, drawn_at);
        rest_between_looks();
    }
    ol::FpsCounter::Resume();
    focus_watch.take_return();
    restore_paddle_sound();
    mouse_up = false;     // the click that brought the focus back serves nothing
    player.track.clear(); // the paddle's jump to the mouse's new place is no curve
}
