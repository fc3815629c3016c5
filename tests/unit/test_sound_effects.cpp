// Sound effects and the paddle hum: what reaches the mixer for each event. The mixer is
// replaced by recorders, so no sound card is needed.
#include "random/random.h"
#include "null_platform.h"
#include "timing/frame_time.h"
#include "sound/samples.h"
#include "sound/sound_effects.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace null_platform;

class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_delta = deltaTime;
        mixer.start();
        current_paddle_vol = 0.0f;
        paddle_panning = 0.0f;
        paddle_volume_fall_off_rate = 0.06f;
        deltaTime = 1.0f;
    }

    void TearDown() override {
        mixer.stop();
        deltaTime = saved_delta;
    }

    RecordingMixer mixer;
    float saved_delta = 0.0f;
};

// --- One-shot sounds ----------------------------------------------------------------------

struct BounceCase {
    float distance;
    int far_vol, near_vol;
};

class WallBounceTest : public SoundTest, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(WallBounceTest, FarThenNearCrossFadedByDepth) {
    const BounceCase& c = GetParam();
    srand(11);
    int far_freq = random_int(900, 1100);
    int near_freq = random_int(900, 1100);
    srand(11);

    play_wall_bounce_sound(0.5f, c.distance);

    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].spl, ball_wall_bounce_far_smp) << "the far recording starts first";
    EXPECT_EQ(played[0].vol, c.far_vol);
    EXPECT_EQ(played[0].freq, far_freq);
    EXPECT_EQ(played[1].spl, ball_wall_bounce_smp);
    EXPECT_EQ(played[1].vol, c.near_vol);
    EXPECT_EQ(played[1].freq, near_freq) << "each recording draws its own pitch";
    for (const MixerCall& call : played) {
        EXPECT_EQ(call.pan, 127);
        EXPECT_EQ(call.loop, 0);
    }
    EXPECT_TRUE(adjusted.empty());
}

INSTANTIATE_TEST_SUITE_P(Depths, WallBounceTest,
                         ::testing::Values(BounceCase{0.0f, 0, 255},   // player's face
                                           BounceCase{0.5f, 127, 127}, // half-way
                                           BounceCase{1.0f, 255, 0},   // computer's face
                                           BounceCase{1.02f, 255, 0},  // just beyond the far face
                                           BounceCase{-0.02f, 0, 255}) // just before the near face
);

struct StrikeCase {
    void (*play)(float);
    SAMPLE** spl; // the handle, read once the mixer has given it its stand-in
};

class StrikeTest : public SoundTest, public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(StrikeTest, FullVolumePannedWithARandomPitch) {
    const StrikeCase& c = GetParam();
    const struct {
        float panning;
        int pan;
    } pans[] = {{0.0f, 0}, {0.5f, 127}, {1.0f, 255}, {0.25f, 63}};
    for (const auto& p : pans) {
        played.clear();
        srand(5);
        int freq = random_int(900, 1100);
        srand(5);
        c.play(p.panning);
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].spl, *c.spl);
        EXPECT_EQ(played[0].vol, 255);
        EXPECT_EQ(played[0].pan, p.pan) << "panning " << p.panning;
        EXPECT_EQ(played[0].freq, freq);
        EXPECT_EQ(played[0].loop, 0);
    }
}

TEST_P(StrikeTest, PitchStaysWithinTenPercentAndVaries) {
    srand(1234);
    int low = 10000, high = 0;
    for (int i = 0; i < 500; ++i)
        GetParam().play(0.5f);
    for (const MixerCall& call : played) {
        ASSERT_GE(call.freq, 900);
        ASSERT_LE(call.freq, 1100);
        low = std::min(low, call.freq);
        high = std::max(high, call.freq);
    }
    EXPECT_LT(low, 920);
    EXPECT_GT(high, 1080);
}

INSTANTIATE_TEST_SUITE_P(
    Paddles, StrikeTest,
    ::testing::Values(StrikeCase{play_player_deflect_sound, &ball_return_close_smp},
                      StrikeCase{play_enemy_deflect_sound, &ball_return_far_smp}));

TEST_F(SoundTest, FixedSoundsAreCentredAtTheRecordedPitch) {
    play_win_sound();
    play_lose_sound();
    play_paddle_sound();
    ASSERT_EQ(played.size(), 3u);
    const MixerCall expected[] = {
        {win_smp, 255, 128, 1000, 0}, {lose_smp, 255, 128, 1000, 0}, {paddle_smp, 1, 128, 1000, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(played[i].spl, expected[i].spl) << i;
        EXPECT_EQ(played[i].vol, expected[i].vol) << i;
        EXPECT_EQ(played[i].pan, expected[i].pan) << i;
        EXPECT_EQ(played[i].freq, expected[i].freq) << i;
        EXPECT_EQ(played[i].loop, expected[i].loop) << i;
    }
    EXPECT_TRUE(adjusted.empty());
}

// --- The hum --------------------------------------------------------------------------------

struct HumCase {
    const char* name;
    float level, delta, panning, argument; // delta: game time since the last update
    float level_after;
    int vol, pan, freq;
};

class HumTest : public SoundTest, public ::testing::WithParamInterface<HumCase> {};

TEST_P(HumTest, AttackFallFloorAndPitch) {
    const HumCase& c = GetParam();
    current_paddle_vol = c.level;
    deltaTime = c.delta;
    update_paddle_panning(c.panning);

    update_paddle_sound(c.argument, c.delta);

    EXPECT_NEAR(current_paddle_vol, c.level_after, 1e-5f);
    EXPECT_TRUE(played.empty());
    ASSERT_EQ(adjusted.size(), 1u);
    EXPECT_EQ(adjusted[0].spl, paddle_smp);
    EXPECT_EQ(adjusted[0].vol, c.vol);
    EXPECT_EQ(adjusted[0].pan, c.pan);
    EXPECT_EQ(adjusted[0].freq, c.freq);
    EXPECT_EQ(adjusted[0].loop, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HumTest,
    ::testing::Values(
        // Jump to the top, falls in the same call: 1.04 x 255 = 265, kept at 255.
        HumCase{"TopFromFloor", 0.1f, 1.0f, 0.5f, 1.1f, 1.04f, 255, 127, 1038},
        // At a time scale of 0 nothing falls: 1.1 x 255 = 280, kept at 255.
        HumCase{"TopWithoutFall", 0.1f, 0.0f, 0.5f, 1.1f, 1.1f, 255, 127, 1038},
        // A lower argument does not pull the level down faster; pitch from the argument.
        HumCase{"LowerArgument", 0.8f, 1.0f, 0.0f, 0.3f, 0.74f, 188, 0, 1010},
        HumCase{"NoFallAtZeroTimeScale", 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 127, 255, 1000},
        // Two frames of game time since the last update: twice the fall.
        HumCase{"DoubleTimeScale", 0.8f, 2.0f, 0.25f, 0.0f, 0.68f, 173, 63, 1000},
        // The first update ever: from 0 up to a still paddle's 0.1, falls, caught by the floor.
        HumCase{"FirstUpdateStillPaddle", 0.0f, 1.0f, 0.0f, 0.1f, 0.1f, 25, 0, 1003}),
    [](const ::testing::TestParamInfo<HumCase>& info) { return std::string(info.param.name); });

TEST_F(SoundTest, HumFallsFromTheTopToTheFloorInSeventeenUpdates) {
    update_paddle_sound(1.1f, 1.0f);
    int updates = 1;
    float previous = current_paddle_vol;
    while (current_paddle_vol > 0.1f + 1e-6f) {
        ASSERT_LT(updates, 100) << "never reached the floor";
        update_paddle_sound(0.0f, 1.0f);
        ++updates;
        if (current_paddle_vol > 0.1f + 1e-6f) {
            ASSERT_NEAR(previous - current_paddle_vol, 0.06f, 1e-5f);
        }
        previous = current_paddle_vol;
    }
    EXPECT_EQ(updates, 17);
    for (int i = 0; i < 5; ++i)
        update_paddle_sound(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(current_paddle_vol, 0.1f) << "the hum never falls silent";
    EXPECT_EQ(adjusted.back().vol, 25);
    EXPECT_EQ(adjusted.back().freq, 1000);
}

TEST_F(SoundTest, PanningIsStoredAndHeardFromTheNextUpdate) {
    update_paddle_panning(0.5f);
    EXPECT_FLOAT_EQ(paddle_panning, 0.5f);
    EXPECT_TRUE(played.empty());
    EXPECT_TRUE(adjusted.empty());
    update_paddle_sound(0.0f, 1.0f);
    ASSERT_EQ(adjusted.size(), 1u);
    EXPECT_EQ(adjusted[0].pan, 127);
}

// --- Samples that failed to load ------------------------------------------------------------

// Every sound function the game calls. A new play function belongs here: the tests below then
// check that it skips its sample when that failed to load.
struct SoundCall {
    const char* name;
    void (*call)();
};
static const SoundCall SOUND_CALLS[] = {
    {"player deflect", [] { play_player_deflect_sound(0.5f); }},
    {"enemy deflect", [] { play_enemy_deflect_sound(0.5f); }},
    {"wall bounce", [] { play_wall_bounce_sound(0.5f, 0.5f); }},
    {"win", [] { play_win_sound(); }},
    {"lose", [] { play_lose_sound(); }},
    {"hum start", [] { play_paddle_sound(); }},
    {"hum update", [] { update_paddle_sound(1.1f, 1.0f); }},
    {"hum silenced", [] { silence_paddle_sound(); }},
    {"hum restored", [] { restore_paddle_sound(); }},
};

// Loaded by the game but played by nothing (the wet hum has no use yet).
static bool never_played(const sample_row& row) {
    return row.handle == &paddle_wet_smp;
}

static void call_every_sound_function() {
    for (const SoundCall& c : SOUND_CALLS)
        c.call();
}

// So that the test below reaches every sample: a sample no call plays would have its missing
// file go unchecked.
TEST_F(SoundTest, TheSoundCallsPlayEverySampleOfTheTable) {
    call_every_sound_function();
    for (const sample_row& row : sample_table) {
        const bool heard = count_plays(*row.handle) > 0;
        EXPECT_EQ(heard, !never_played(row))
            << row.file
            << (heard ? " is played: drop it from never_played"
                      : " is played by no call in SOUND_CALLS: add its play function");
    }
}

TEST_F(SoundTest, EachMissingSampleIsNeverHandedToTheMixer) {
    for (const sample_row& row : sample_table) {
        mixer.start();
        current_paddle_vol = 0.0f;
        *row.handle = nullptr;
        call_every_sound_function();
        for (const std::vector<MixerCall>* calls : {&played, &adjusted})
            for (const MixerCall& c : *calls)
                EXPECT_NE(c.spl, nullptr) << "with " << row.file << " missing";
        EXPECT_NEAR(current_paddle_vol, 1.04f, 1e-5f) << "the hum's level moves on regardless";
    }
}

TEST_F(SoundTest, OneMissingBounceRecordingLeavesTheOther) {
    SAMPLE* const far = ball_wall_bounce_far_smp;
    ball_wall_bounce_far_smp = nullptr;
    play_wall_bounce_sound(0.5f, 0.25f);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].spl, ball_wall_bounce_smp);
    EXPECT_EQ(played[0].vol, 191);

    played.clear();
    ball_wall_bounce_far_smp = far;
    ball_wall_bounce_smp = nullptr;
    play_wall_bounce_sound(0.5f, 0.25f);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].spl, far);
    EXPECT_EQ(played[0].vol, 63);
}

} // namespace
