#!/usr/bin/env bash
# The sound as a player hears it, through a real ALSA output that writes into a file: silence on
# the title screen, the paddle hum from the click on, louder strikes over it, and a serve from the
# far left heard on the left.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup

SILENCE=0.0002      # full scale fraction: below this a sample counts as silent (about 7 / 32768)
# The hum starts at volume 1 of 255 and is raised at its first update, a moment later: any window
# above plain silence counts (a stopped mixer writes exact zeros).
HUM_FLOOR_RMS=0.0002
STRIKE_OVER_HUM=3   # a strike peaks at least this many times above the hum
WINDOW=0.25         # seconds of stream per window when following the hum
# The stream is written in real time: the hum follows the click's mark by the hold of the click
# (0.15 s), a frame or two and the first hum update (the next 100 Hz tick) in real time, plus
# about 0.1 s of stream that the file output holds back; 0.2-0.3 s here on an idle machine. The
# rest is room for a busy one.
HUM_AFTER_CLICK=1.5

export KELVO_SOUND_FIGURES=1 # the stream's figures at exit, read below
move_mouse "$MID_X" "$MID_Y"
with_game_env start_game
wait_for_window 60 >/dev/null || fail "no window"
shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
sleep 1
MARK_CLICK=$(stream_mark)
hold_click 1
shot_until 20 arena_shown "$WORK/arena.png" || fail "no arena after the click on the title"
sleep 1.5
MARK_HUM_END=$(stream_mark)
# The paddle to the far left; it rests there before the serve, so the hum settles again.
move_mouse 0 "$MID_Y"
sleep 1
MARK_SERVE=$(stream_mark)
hold_click 1
sleep 4
expect_alive "during the rally"
MARK_ESCAPE=$(stream_mark)
quit_with_escape 1 30

wav="$WORK/stream.wav"
capture_as_wav "$wav"
length=$(soxi -D "$wav")
note "stream: $length s; marks: click $MARK_CLICK, hum checked to $MARK_HUM_END, serve $MARK_SERVE, Escape $MARK_ESCAPE"

note "the game's own stream played it, and told its queue and underruns at exit, in one line"
report=$(grep '^kelvo: sound stream: ' "$WORK/game.err") || fail "no line from the sound stream at exit"
[ "$(wc -l <<<"$report")" -eq 1 ] || fail "more than one line from the sound stream: $report"
note "${report#kelvo: }"
# The queue starts at the frames the game's figures give for the period the device granted (in
# milliseconds at the stream's rate, as the game prints them); it may have grown on a busy machine.
period=$(sed -nE 's/.*; device period ([0-9]+) frames, .*/\1/p' <<<"$report")
[ -n "$period" ] || fail "the report tells no device period: $report"
start=$(stream_queue_start "$period")
start_ms=$(awk -v f="$start" -v r="$STREAM_RATE" 'BEGIN { printf "%.1f", f * 1000 / r }')
grep -qE "queue [0-9]+ frames \([0-9.]+ ms\), from $start \(${start_ms/./\\.} ms\) grown [0-9]+ times, lowest -?[0-9]+ \([0-9.-]+ ms\); [0-9]+ underruns after it settled" <<<"$report" ||
    fail "unexpected report: $report"

note "nothing sounds before the click that leaves the title screen"
first=$(first_sound "$wav" 0 "$SILENCE")
[ -n "$first" ] || fail "the stream is silent from start to end"
note "first sound at $first s, the click at $MARK_CLICK s of the stream"
awk -v f="$first" -v c="$MARK_CLICK" 'BEGIN { exit !(f >= c) }' ||
    fail "sound at $first s, before the click at $MARK_CLICK s"
awk -v f="$first" -v c="$MARK_CLICK" -v d="$HUM_AFTER_CLICK" 'BEGIN { exit !(f <= c + d) }' ||
    fail "the hum began only at $first s, more than $HUM_AFTER_CLICK s of stream after the click ($MARK_CLICK s)"

note "the hum sounds in every window from its start to Escape"
quiet=$(awk -v a="$first" -v b="$MARK_ESCAPE" -v w="$WINDOW" 'BEGIN { for (t = a; t + w <= b; t += w) printf "%.4f\n", t }' |
    while read -r t; do
        l=$(sound_stat "$wav" 1 "$t" "$WINDOW" "RMS amplitude")
        r=$(sound_stat "$wav" 2 "$t" "$WINDOW" "RMS amplitude")
        if awk -v l="$l" -v r="$r" -v m="$HUM_FLOOR_RMS" 'BEGIN { exit !(l < m && r < m) }'; then
            echo "$t ($l, $r)"
        fi
    done)
[ -z "$quiet" ] || fail "the hum fell silent in the windows starting at: $quiet"

hum_span=$(awk -v a="$first" -v b="$MARK_HUM_END" 'BEGIN { printf "%.4f", b - a - 0.3 }')
hum_peak=$(sound_stat "$wav" 1 "$(awk -v a="$first" 'BEGIN { print a + 0.3 }')" "$hum_span" "Maximum amplitude")
hum_rms=$(sound_stat "$wav" 1 "$(awk -v a="$first" 'BEGIN { print a + 0.3 }')" "$hum_span" "RMS amplitude")
note "the hum with the paddle still: peak $hum_peak, RMS $hum_rms (left)"

note "strikes stand out above the hum"
strike_level=$(awk -v h="$hum_peak" -v k="$STRIKE_OVER_HUM" 'BEGIN { print h * k }')
serve=$(first_sound "$wav" "$MARK_SERVE" "$strike_level")
[ -n "$serve" ] || fail "no sound $STRIKE_OVER_HUM times louder than the hum after the serve"
note "the serve sounds at $serve s (the click at $MARK_SERVE s)"
# Strike events over the rally: 50 ms windows above the strike level, runs of them counted once.
events=$(awk -v a="$MARK_SERVE" -v b="$MARK_ESCAPE" 'BEGIN { for (t = a; t + 0.05 <= b; t += 0.05) printf "%.4f\n", t }' |
    while read -r t; do
        l=$(sound_stat "$wav" 1 "$t" 0.05 "Maximum amplitude")
        r=$(sound_stat "$wav" 2 "$t" 0.05 "Maximum amplitude")
        awk -v l="$l" -v r="$r" -v s="$strike_level" 'BEGIN { print (l > s || r > s) ? 1 : 0 }'
    done | awk '$1 == 1 && prev != 1 { n++ } { prev = $1 } END { print n + 0 }')
note "$events strike events during the rally"
[ "$events" -ge 2 ] || fail "expected the serve and at least one more strike, heard $events"

note "a serve from the far left is louder in the left channel"
left=$(sound_stat "$wav" 1 "$serve" 0.3 "Maximum amplitude")
right=$(sound_stat "$wav" 2 "$serve" 0.3 "Maximum amplitude")
note "serve peaks: left $left, right $right"
awk -v l="$left" -v r="$right" 'BEGIN { exit !(l > 3 * r && l > 0.05) }' ||
    fail "the serve from the far left is not clearly on the left (left $left, right $right)"
pass
