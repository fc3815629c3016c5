// The game standing still: the waits of the title and GAME OVER for a click or Escape, and the
// pause, one loop for every reason the game stands still (today: the player is away from the
// window). Everything the shell shows goes through show_back_buffer.
#pragma once

// Shows the back buffer (Canvas::Refresh): the frame loop's flip and every waiting screen's.
// Called on the frame loop's thread; a test puts its own here to see what is shown.
extern void (*show_back_buffer)();

// Waits, resting 10 ms between looks, for a fresh left click (after all buttons were up) or
// Escape: true then. Each look samples the key registry (shell/controls_manager.h), so F11 and
// Alt+Enter switch between full screen and a window meanwhile. False when a close request ended the
// wait. Calls redraw (when given) when the window system asks for the window to be drawn again
// (kit/x_events.h), never on a timer; it draws the whole screen and shows it. While the game stands
// still (must_stand_still) the hum is silent and a click only brings the player back; when
// it goes on, the click latch closes, so the click that brought the focus (or the player)
// back does not count.
bool wait_for_click_or_escape(void (*redraw)() = nullptr);
// The rest between two looks of the waits: a 10 ms sleep. Called on the waiting thread, so a
// test that puts its own here sees the frame loop's state (the frame-rate counter's pause)
// without a race.
extern void (*rest_between_looks)();

// Whether the game must stand still now: the player is away (game/focus_watch.h). Looks at the
// window's focus and the mouse buttons each call (a click on the window while away brings the
// player back, as the focus would). Another reason (a pause key, say) is one more term here.
bool must_stand_still();
// The paused frame (render/scene.h), shown.
void show_paused_screen();
// The pause: the frame-rate counter paused, the hum silent, the frozen frame drawn and then
// redrawn (by redraw) when the window system asks for it, resting between looks, until nothing
// keeps the game still (the focus is back, or a click on the window) or a close is requested. Then
// the counter and the hum go on; the click latch is closed and the player's paddle forgets its
// path, so that neither the click that brought the focus back nor the paddle's jump to where the
// mouse now is counts.
void stand_still(void (*redraw)() = show_paused_screen);
