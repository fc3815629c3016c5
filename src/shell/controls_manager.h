// The registry of watched keys, sampled once per frame and at every look of a waiting screen;
// the table of those keys and the screens they act on; the camera keys and the window keys.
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

    void add_button(int al_key);   // a key already registered is ignored
    void update();                 // samples every watched key
    bool pressed(int al_key);      // unknown key: "key not recognized", false
    bool just_pressed(int al_key); // the press's edge, for one sampling; unknown key: as pressed
};

extern controls_manager_class input_controller;

// The screens a watched key acts on (a bit each). The pause after a point is drawn by the frame
// loop like play; the pause while the player is away reads no key.
enum key_screen : unsigned {
    on_title = 1u << 0,
    in_play = 1u << 1,
    in_point_pause = 1u << 2,
    on_game_over = 1u << 3,
};

struct watched_key {
    int al_key;       // Allegro key code
    unsigned screens; // key_screen bits; 0 for a key watched but read nowhere
};

// Every key the registry watches, in the order start-up registers them: the camera keys
// (keypad 6, 4, 8, 2, 5), C and D (read nowhere), Escape, and the keys that switch between
// full screen and a window (F11, and Enter with Alt held). The one list of the keys the frame
// loop and the waits read through the registry.
extern const watched_key watched_keys[11];
// Registers watched_keys with input_controller; called once at start-up (again is harmless).
void register_watched_keys();

// The keypad moves the camera 3 units per call (6, 4, 8, 2); 5 puts it back at rest.
void get_input();

// Switches between full screen and a window (the kit's toggle); a test puts its own here.
extern void (*switch_window_mode)();
// F11, or Enter while Alt is held, went down at the last sampling: switch_window_mode, once
// per press however long the key is held. True when it switched. Called by the frame loop
// and the waits right after a sampling, on the screens the table gives.
bool get_window_keys();
