// The registry of watched keys, and the keypad keys that move the camera.
#include "controls_manager.h"

#include "../render/camera.h"
#include "../timing/frame_time.h"
#include <allegro.h>

controls_manager_class input_controller;

const int watched_keys[7] = {KEY_6_PAD, KEY_4_PAD, KEY_8_PAD, KEY_2_PAD, KEY_5_PAD, KEY_C, KEY_D};

void register_watched_keys() {
    for (int k : watched_keys)
        input_controller.add_button(k);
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
