#!/usr/bin/env bash
# The road of one song through the real program in a virtual X server.
# First, the program started without a display says how to run it, and a
# cancelled launch open dialog ends it. Then the road: start, answer the open dialog with the demo song's audio file, wait for the
# editor window, select the first row, place a Bash in the first target cell,
# copy a range of rows and paste it elsewhere, save (Ctrl+S), quit (Ctrl+Q), then check the beat file on disk and the exit
# status. Screenshots of each stage go to the artifact folder.
#
# Usage: main_road.sh <editor binary> <source dir> <artifact dir>
set -euo pipefail

editor=$1
source_dir=$2
artifacts=$3/main_road
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png "$artifacts"/*.log

step() { echo "== $*"; }
fail() {
    echo "FAIL: $*" >&2
    shot failure || true
    if [ -f "$artifacts/editor.log" ]; then
        echo "--- editor output:" >&2
        tail -n 40 "$artifacts/editor.log" >&2
    fi
    exit 1
}

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (run scripts/setup)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
editor_pid=""
cleanup() {
    [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# --- without a display the program says what to do instead of aborting
step "no display"
set +e
no_display=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$editor" 2>&1)
status=$?
set -e
[ "$status" -eq 1 ] || { echo "FAIL: without a display the exit status is $status, not 1" >&2; exit 1; }
grep -q "xvfb-run -a scripts/run" <<<"$no_display" ||
    { echo "FAIL: without a display the program said: $no_display" >&2; exit 1; }

# --- a virtual X server on a free display number
step "virtual X server"
display=""
for n in $(seq 90 150); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$artifacts/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        display=":$n"
        break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
[ -n "$display" ] || fail "no free display for Xvfb"
export DISPLAY=$display
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

shot() { timeout 20 import -window root "$artifacts/$1.png" 2>/dev/null; }

# The first visible window whose title matches, waiting up to 20 s. A search
# can meet a window that is being destroyed (an X error ends that search), so
# it is simply asked again.
find_window() {
    local id
    for _ in $(seq 1 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}

# --- the song: a copy of the demo, so that the source tree stays untouched
cp -r "$source_dir/examples/Demo.song" "$work/"
song=$work/Demo.song
audio=$song/demo.wav
beats=$song/demo-beatdata.csv
cp "$beats" "$work/beatdata-before.csv"

# --- cancelling the launch open dialog ends the program (without a window a
# Linux desktop would show nothing to go on with)
step "cancel at launch"
"$editor" >"$artifacts/editor-cancel.log" 2>&1 &
editor_pid=$!
dialog=$(find_window '^Open$') ||
    fail "the open dialog did not come up"
xdotool mousemove --window "$dialog" 20 20
xdotool key Escape
timeout 20 tail --pid="$editor_pid" -f /dev/null || fail "the editor kept running after the open dialog was cancelled"
status=0
wait "$editor_pid" || status=$?
editor_pid=""
[ "$status" -eq 0 ] || fail "after the cancelled open dialog the editor exited with status $status"

# --- start; the open dialog comes up by itself
step "start the editor"
"$editor" >"$artifacts/editor.log" 2>&1 &
editor_pid=$!

step "open dialog"
dialog=$(find_window '^Open$') ||
    fail "the open dialog did not come up"
shot open-dialog
# There is no window manager: keys go to the window under the pointer.
xdotool mousemove --window "$dialog" 20 20
xdotool type --delay 20 "$audio"
xdotool key Return

step "editor window"
window=$(find_window '^demo\.wav') ||
    fail "no editor window for demo.wav"
# The timeline is built once the window's load timer has fired and the
# player knows the song's length.
sleep 2.5
shot editor-window

# Window coordinates of a point given in the editor window's layout coordinates
# (which start below the menu bar; the client area is 642 high at first).
eval "$(xdotool getwindowgeometry --shell "$window")"
menu_bar=$((HEIGHT - 642))
[ "$menu_bar" -ge 0 ] && [ "$menu_bar" -lt 80 ] || fail "unexpected editor window height $HEIGHT"
click_at() { xdotool mousemove --window "$window" "$1" "$(($2 + menu_bar))" click 1; sleep 0.3; }

step "edit: first row, Bash in target cell 1"
# TimelineLst lies at (20, 36); the first row lies below its heading row,
# rows 24 high.
click_at 50 73
# Target cell 0 is the 60 x 60 square at (275, 234): a press near its centre
# makes a Bash.
click_at 305 264
shot edited

step "copy measure 2, beats 1 to 3, and paste them on measure 3, beat 2"
row_y() { echo $((73 + 24 * $1)); }
click_at 50 "$(row_y 8)"                       # key 400
xdotool keydown shift
click_at 50 "$(row_y 12)"                      # key 600
xdotool keyup shift
xdotool key ctrl+c
sleep 0.3
click_at 50 "$(row_y 18)"                      # key 900
xdotool key ctrl+v
sleep 0.5
shot pasted

step "save and quit"
xdotool key ctrl+s
sleep 0.5
xdotool key ctrl+q
status=0
timeout 20 tail --pid="$editor_pid" -f /dev/null || fail "the editor did not quit after Ctrl+Q"
wait "$editor_pid" || status=$?
editor_pid=""
[ "$status" -eq 0 ] || fail "the editor exited with status $status"

step "beat file on disk"
# Every line the demo had is still there, and the first beat gained a Bash at
# position 1 (for the levels that were selected).
head -n 1 "$beats" | grep -qx "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment" ||
    fail "the beat file lost its header: $(head -n 1 "$beats")"
grep -Eq '^1,1,[1-4]+,Bash,1,' "$beats" || { cat "$beats" >&2; fail "no Bash at measure 1, beat 1, position 1"; }
for pasted in '3,2,1234,Slice,1,90,,' '3,3,12,Slice,4,270,,' '3,4,1234,Slice,9,45,,' '3,4,1234,Slice,12,315,,'; do
    grep -qxF "$pasted" "$beats" || { cat "$beats" >&2; fail "the pasted line '$pasted' is missing"; }
done
tail -n +2 "$work/beatdata-before.csv" | while IFS= read -r line; do
    grep -qxF "$line" "$beats" || { cat "$beats" >&2; fail "the line '$line' was lost"; }
done
cp "$beats" "$artifacts/demo-beatdata-after.csv"
echo "PASS"
