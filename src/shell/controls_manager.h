// The registry of watched keys, sampled once per frame, and the camera keys.
#pragma once

#include <vector>

class control_button_class {
  public:
    bool pressed;       // down at the last sampling
    bool just_pressed;  // went down between the last two samplings
    bool just_released; // came up between the last two samplings
    int key_name;       // Allegro key code

    explicit control_button_class(int al_key_n);
    void update();
};

class controls_manager_class {
  public:
    std::vector<control_button_class> button; // in order of registration, no repeats

    void add_button(int al_key); // a key already registered is ignored
    void update();               // samples every watched key
    bool pressed(int al_key);    // unknown key: "key not recognized", false
};

extern controls_manager_class input_controller;

// Every key the frame loop samples, in the order start-up registers them: the camera keys
// (keypad 6, 4, 8, 2, 5), then C and D.
extern const int watched_keys[7];
// Registers watched_keys with input_controller; called once at start-up.
void register_watched_keys();

// The keypad moves the camera 3 units per call (6, 4, 8, 2); 5 puts it back at rest.
void get_input();
