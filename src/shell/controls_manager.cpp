// The registry of watched keys, the keypad keys that move the camera and the keys that switch
// between full screen and a window.
#include "controls_manager.h"

#include "../kit/frame.h"
#include "../render/camera.h"
#include "../timing/frame_time.h"
#include <allegro.h>

controls_manager_class input_controller;

static const unsigned frame_loop_screens = in_play | in_point_pause;
static const unsigned every_screen = on_title | in_play | in_point_pause | on_game_over;

constexpr watched_key watched_keys[] = {
    {KEY_6_PAD, frame_loop_screens},
    {KEY_4_PAD, frame_loop_screens},
    {KEY_8_PAD, frame_loop_screens},
    {KEY_2_PAD, frame_loop_screens},
    {KEY_5_PAD, frame_loop_screens},
    {KEY_C, 0},
    {KEY_D, 0},
    {KEY_ESC, every_screen},
    {KEY_F11, every_screen},
    {KEY_ENTER, every_screen},
    {KEY_ALT, every_screen},
};
// The header gives the length: a table shorter than that would end in entries of key 0.
static_assert(watched_keys[sizeof watched_keys / sizeof watched_keys[0] - 1].al_key != 0,
              "the table is shorter than its declared length");

void register_watched_keys() {
    for (const watched_key& k : watched_keys)
        input_controller.add_button(k.al_key);
}

static const float camera_step = 3.0f; // world units per frame at deltaTime 1

control_button_class::control_button_class(int al_key_n)
    : pressed(false), just_pressed(false), just_released(false), key_name(al_key_n) {}

// All three flags come from one reading of the key, as Allegro may change it at any time.
void control_button_class::update() {
    const bool down = key[key_name] != 0;
    just_pressed = false;
    just_released = false;
    if (!down && pressed)
        just_released = true;
    if (!down)
        pressed = false;
    if (down && !pressed)
        just_pressed = true;
    if (down)
        pressed = true;
}

void controls_manager_class::add_button(int al_key) {
    bool known = false;
    for (const control_button_class& b : button)
        if (b.key_name == al_key)
            known = true;
    if (!known)
        button.push_back(control_button_class(al_key));
}

void controls_manager_class::update() {
    for (control_button_class& b : button)
        b.update();
}

bool controls_manager_class::pressed(int al_key) {
    for (const control_button_class& b : button)
        if (b.key_name == al_key)
            return b.pressed;
    allegro_message("key not recognized");
    return false;
}

bool controls_manager_class::just_pressed(int al_key) {
    for (const control_button_class& b : button)
        if (b.key_name == al_key)
            return b.just_pressed;
    allegro_message("key not recognized");
    return false;
}

// Each key is tested on its own, so opposite keys cancel out and 5 undoes the rest. The view
// pans as fast at any frame rate: 180 units a second.
void get_input() {
    const float step = camera_step * deltaTime;
    if (input_controller.pressed(KEY_6_PAD))
        camera.x += step;
    if (input_controller.pressed(KEY_4_PAD))
        camera.x -= step;
    if (input_controller.pressed(KEY_8_PAD))
        camera.y -= step;
    if (input_controller.pressed(KEY_2_PAD))
        camera.y += step;
    if (input_controller.pressed(KEY_5_PAD))
        camera.set_to_origin();
}

static void toggle_full_screen() {
    ol::Frame::ToggleFullScreen();
}

void (*switch_window_mode)() = toggle_full_screen;

// The edge, not the key held: a held F11 (or its auto-repeat) switches once.
bool get_window_keys() {
    const bool f11 = input_controller.just_pressed(KEY_F11);
    const bool alt_enter =
        input_controller.just_pressed(KEY_ENTER) && input_controller.pressed(KEY_ALT);
    if (!f11 && !alt_enter)
        return false;
    switch_window_mode();
    return true;
}
