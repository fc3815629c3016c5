// The registry of watched keys and the keypad keys that move the camera.
#include "null_platform.h"
#include "render/camera.h"
#include "shell/controls_manager.h"
#include "timing/frame_time.h"
#include <allegro.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace {

const int camera_keys[] = {KEY_6_PAD, KEY_4_PAD, KEY_8_PAD, KEY_2_PAD, KEY_5_PAD};

// The global registry as start-up leaves it (registered by the program's own list), with
// every key up and the camera at rest.
class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        release_all();
        input_controller.button.clear();
        register_watched_keys();
        camera.set_to_origin();
        deltaTime = 1.0f;
    }
    void TearDown() override {
        release_all();
        input_controller.button.clear();
        camera.set_to_origin();
        deltaTime = 1.2f;
    }
    static void release_all() { null_platform::reset_input(); }
    // One pass of the frame loop as far as the keys go.
    static void pass() {
        input_controller.update();
        get_input();
    }
};

struct ButtonCase {
    bool pressed_before, down;
    bool pressed, just_pressed, just_released;
};

TEST_F(ControlsTest, ButtonFlagsFollowTheStateTable) {
    const ButtonCase cases[] = {
        {false, false, false, false, false},
        {true, false, false, false, true},
        {false, true, true, true, false},
        {true, true, true, false, false},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(std::string("pressed before ") + (c.pressed_before ? "true" : "false") +
                     ", key " + (c.down ? "down" : "up"));
        control_button_class b(KEY_C);
        b.pressed = c.pressed_before;
        b.just_pressed = true; // stale flags from an earlier sampling must not survive
        b.just_released = true;
        key[KEY_C] = c.down;
        b.update();
        EXPECT_EQ(b.pressed, c.pressed);
        EXPECT_EQ(b.just_pressed, c.just_pressed);
        EXPECT_EQ(b.just_released, c.just_released);
    }
}

TEST_F(ControlsTest, EdgesLastExactlyOneSampling) {
    // key state per sampling, and the flags expected after it
    const ButtonCase steps[] = {
        {false, true, true, true, false},    {false, true, true, false, false},
        {false, true, true, false, false},   {false, false, false, false, true},
        {false, false, false, false, false},
    };
    control_button_class b(KEY_D);
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE("sampling " + std::to_string(i));
        key[KEY_D] = steps[i].down;
        b.update();
        EXPECT_EQ(b.pressed, steps[i].pressed);
        EXPECT_EQ(b.just_pressed, steps[i].just_pressed);
        EXPECT_EQ(b.just_released, steps[i].just_released);
    }
}

TEST_F(ControlsTest, RegisteringAKeyTwiceKeepsTheFirstEntry) {
    key[KEY_4_PAD] = 1;
    input_controller.update();
    input_controller.add_button(KEY_4_PAD);
    input_controller.add_button(KEY_6_PAD);

    const size_t watched = sizeof watched_keys / sizeof watched_keys[0];
    ASSERT_EQ(input_controller.button.size(), watched);
    for (size_t i = 0; i < watched; ++i)
        EXPECT_EQ(input_controller.button[i].key_name, watched_keys[i].al_key) << "entry " << i;
    EXPECT_TRUE(input_controller.pressed(KEY_4_PAD)); // its sampled state was not replaced
}

TEST_F(ControlsTest, PressedReportsTheLastSamplingNotTheLiveKey) {
    key[KEY_8_PAD] = 1;
    EXPECT_FALSE(input_controller.pressed(KEY_8_PAD));
    input_controller.update();
    key[KEY_8_PAD] = 0;
    EXPECT_TRUE(input_controller.pressed(KEY_8_PAD));
}

// Without a running Allegro the message box falls back to standard output.
TEST_F(ControlsTest, AnUnknownKeyReadsUpAndComplainsEveryTime) {
    key[KEY_A] = 1;
    input_controller.update();
    testing::internal::CaptureStdout();
    const bool first = input_controller.pressed(KEY_A);
    const bool second = input_controller.pressed(KEY_A);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(out, "key not recognizedkey not recognized");
    EXPECT_EQ(input_controller.button.size(), sizeof watched_keys / sizeof watched_keys[0])
        << "nothing registered in passing";
}

struct CameraCase {
    const char* name;
    std::initializer_list<int> held;
    float x, y; // camera after one pass from (30, -12)
};

TEST_F(ControlsTest, CameraKeysMoveThreeUnitsAFrameAtSixtyFramesPerSecond) {
    const CameraCase cases[] = {
        {"6 right", {KEY_6_PAD}, 33, -12},
        {"4 left", {KEY_4_PAD}, 27, -12},
        {"8 up", {KEY_8_PAD}, 30, -15},
        {"2 down", {KEY_2_PAD}, 30, -9},
        {"6 and 8", {KEY_6_PAD, KEY_8_PAD}, 33, -15},
        {"4 and 6 cancel", {KEY_4_PAD, KEY_6_PAD}, 30, -12},
        {"8 and 2 cancel", {KEY_8_PAD, KEY_2_PAD}, 30, -12},
        {"5 resets", {KEY_5_PAD}, 0, 0},
        {"5 comes after the moves", {KEY_6_PAD, KEY_2_PAD, KEY_5_PAD}, 0, 0},
    };
    for (const CameraCase& c : cases) {
        SCOPED_TRACE(c.name);
        release_all();
        camera.set_to_origin();
        camera.x = 30;
        camera.y = -12;
        for (int k : c.held)
            key[k] = 1;
        pass();
        EXPECT_EQ(camera.x, c.x);
        EXPECT_EQ(camera.y, c.y);
        EXPECT_EQ(camera.z, 512);
        EXPECT_EQ(camera.depth, 512);
    }
}

// A second of holding pans the view 180 units at any frame rate, and a tap at 2,000 frames per
// second moves it a little, not off the arena.
TEST_F(ControlsTest, HoldingAKeyPansOneHundredEightyUnitsASecondAtAnyFrameRate) {
    for (int rate : {15, 60, 144, 2000}) {
        SCOPED_TRACE("frames per second " + std::to_string(rate));
        camera.set_to_origin();
        deltaTime = 60.0f / rate;
        key[KEY_6_PAD] = 1;
        for (int i = 0; i < rate; ++i)
            pass();
        EXPECT_NEAR(camera.x, 180, 0.05f);
        key[KEY_6_PAD] = 0;
        pass();
        EXPECT_NEAR(camera.x, 180, 0.05f); // released: the camera stays where it was left
    }
    // Before the rate is measured (deltaTime 0) the view stays put.
    camera.set_to_origin();
    deltaTime = 0;
    key[KEY_2_PAD] = 1;
    pass();
    EXPECT_EQ(camera.y, 0);
}

TEST_F(ControlsTest, NoCameraKeyIsLeftUnwatched) {
    // get_input must never hit the "key not recognized" path with the keys start-up registers.
    testing::internal::CaptureStdout();
    for (int k : camera_keys)
        key[k] = 1;
    pass();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
