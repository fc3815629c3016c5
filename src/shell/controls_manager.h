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

// The keypad moves the camera 3 units per call (6, 4, 8, 2); 5 puts it back at rest.
void get_input();
