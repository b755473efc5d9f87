#!/usr/bin/env bash
# The main window as a user meets it, under Wine on a virtual display: start-up with and
# without the converter, a real mouse drag on the skin, a label and an image (xdotool),
# the popup menu, minimise, and screenshots of the window.
# usage: main_window_e2e.sh GUI_EXE WINTOOL_EXE WORK_DIR   (on a display: see with-display)
set -euo pipefail
gui=$1 wintool=$2 work=$3
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
run=$repo/scripts/wine-run
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

windows() { "$run" "$wintool" list 2>/dev/null | tr -d '\r'; }
# Polls the window list until a line matches the pattern; prints that line.
wait_for() {
    local pattern=$1 line
    for _ in $(seq 60); do
        line=$(windows | grep -E -m1 -- "$pattern" || true)
        [ -n "$line" ] && { echo "$line"; return 0; }
        sleep 0.5
    done
    return 1
}
# Waits until the process has ended; false if it keeps running.
wait_exit() {
    for _ in $(seq 40); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.5
    done
    return 1
}
main_position() { windows | grep -E -m1 '^window TForm1 .* V' | awk '{print $4, $5}'; }

# A program directory of its own for each start.
program_dir() {
    local dir=$work/$1
    rm -rf "$dir" && mkdir -p "$dir"
    cp "$gui" "$dir/velmora_gui.exe"
    [ "${2:-}" = with-converter ] && printf 'MZ' > "$dir/velmora.exe"
    echo "$dir"
}

# 1. Without the converter: the box, and after OK the end.
dir=$(program_dir missing)
"$run" "$dir/velmora_gui.exe" & pid=$!
if box=$(wait_for '^window #32770 "Velmora GUI"'); then
    text=$(windows | grep -A5 '^window #32770 "Velmora GUI"' | grep -m1 'child Static "Cant' || true)
    [ "$text" = '  child Static "Cant find file: velmora.exe\rPlease be sure this file is located within this program directory!"' ] \
        && pass "missing converter: the message" || fail "missing converter: text was [$text]"
    "$run" "$wintool" press "Velmora GUI" OK
    wait_exit $pid && pass "missing converter: ends after OK" || { fail "still running after OK"; kill $pid; }
else
    fail "missing converter: no box ($box)"; kill $pid || true
fi

# 2. Without the converter, copied in while the box is open: the program stays.
dir=$(program_dir copied)
"$run" "$dir/velmora_gui.exe" & pid=$!
if wait_for '^window #32770 "Velmora GUI"' >/dev/null; then
    printf 'MZ' > "$dir/velmora.exe"
    "$run" "$wintool" press "Velmora GUI" OK
    if line=$(wait_for '^window TForm1 "Form1" .* VA'); then
        pass "converter copied in before OK: stays, accepts dropped files"
    else
        fail "converter copied in before OK: no main window"
    fi
    kill -0 $pid 2>/dev/null && pass "still running" || fail "ended although the converter is there"
    "$run" "$wintool" close Form1
    wait_exit $pid && pass "Close ends it" || { fail "WM_CLOSE did not end it"; kill $pid; }
else
    fail "no box"; kill $pid || true
fi

# 3. With the converter: the window, its look, the mouse. A coloured desktop first, so
# the window's shape shows against it.
convert -size 1024x768 xc:'#4a6f96' "$work/desktop.png"
display -window root "$work/desktop.png" || true  # paints the root, then exits non-zero
dir=$(program_dir present with-converter)
"$run" "$dir/velmora_gui.exe" & pid=$!
if ! line=$(wait_for '^window TForm1 "Form1" .* VA'); then
    fail "no main window"; kill $pid; exit 1
fi
pass "main window up, accepts dropped files: $line"
sleep 1.5  # the clock's first tick, for the picture
read -r x y < <(main_position)
import -window root "$work/screen.png"
convert "$work/screen.png" -crop 242x177+$x+$y +repage "$work/main-window.png"
convert "$work/main-window.png" -scale 300% "$work/main-window-x3.png"
# What the user sees: the panel black, the block purple, the cut-away corner the desktop.
pixel() { convert "$work/main-window.png" -format "%[pixel:p{$1,$2}]" info:; }
[ "$(pixel 12 17)" = "srgb(0,0,0)" ] && pass "panel black on screen" || fail "panel at 12,17 is $(pixel 12 17)"
[ "$(pixel 150 165)" = "srgb(119,0,175)" ] && pass "block purple on screen" || fail "block at 150,165 is $(pixel 150 165)"
desktop=$(pixel_on_screen() { convert "$work/screen.png" -format "%[pixel:p{$1,$2}]" info:; }; pixel_on_screen 2 2)
# Just inside and just outside the edges of the shape, as the screen shows them.
for case in "10 15 in" "9 15 out" "10 14 out" "183 91 in" "184 91 out" "232 92 in" "233 92 out" \
            "10 122 in" "10 123 out" "146 123 out" "147 169 in" "147 170 out" "232 169 in" \
            "233 169 out" "2 2 out" "240 175 out"; do
    read -r px py where <<<"$case"
    seen=$(pixel "$px" "$py")
    if [ "$where" = out ]; then
        [ "$seen" = "$desktop" ] && pass "$px,$py outside the shape shows the desktop" \
            || fail "$px,$py should be cut away, shows $seen"
    else
        [ "$seen" != "$desktop" ] && pass "$px,$py inside the shape is the skin" \
            || fail "$px,$py should be the skin, shows the desktop"
    fi
done

drag() {  # drag from window point ($1,$2) by ($3,$4) with the left button
    local x0 y0
    read -r x0 y0 < <(main_position)
    xdotool mousemove $((x0 + $1)) $((y0 + $2)) mousedown 1
    for step in 1 2 3 4 5; do
        xdotool mousemove $((x0 + $1 + $3 * step / 5)) $((y0 + $2 + $4 * step / 5))
        sleep 0.1
    done
    xdotool mouseup 1
    sleep 0.5
}
for case in "skin 30 30 moves" "skin-lower-left 20 118 moves" "Label2 20 68 stays" \
            "Label1 190 160 stays" "Image1 160 135 stays" "Image4 200 100 stays"; do
    read -r where px py expect <<<"$case"
    read -r bx by < <(main_position)
    drag "$px" "$py" 50 40
    read -r ax ay < <(main_position)
    if [ "$expect" = moves ]; then
        [ "$ax" -eq $((bx + 50)) ] && [ "$ay" -eq $((by + 40)) ] && pass "drag on $where moves the window" \
            || fail "drag on $where: $bx,$by -> $ax,$ay"
    else
        [ "$ax" -eq "$bx" ] && [ "$ay" -eq "$by" ] && pass "drag on $where leaves it" \
            || fail "drag on $where moved it: $bx,$by -> $ax,$ay"
    fi
done

# The popup menu under the right button, on the skin.
read -r x y < <(main_position)
xdotool mousemove $((x + 30)) $((y + 30)) click 3
if wait_for '^window #32768 ' >/dev/null; then
    pass "right button on the skin opens the menu"
    import -window root "$work/menu.png"
    xdotool key Escape
else
    fail "no menu"
fi
sleep 0.5

# The bar image minimises the application; the taskbar button is "Velmora GUI".
read -r x y < <(main_position)
xdotool mousemove $((x + 190)) $((y + 137)) click 1
if wait_for '^window TApplication "Velmora GUI" .* [A-Z]*I[A-Z]*$' >/dev/null; then
    pass "minimised: the application window titled Velmora GUI is iconic"
    windows | grep -q '^window TForm1 .* V' && fail "main window still visible" || pass "main window hidden"
else
    fail "not minimised"
fi
"$run" "$wintool" close "Velmora GUI" || true
wait_exit $pid && pass "closing the application ends it" || { fail "still running"; kill $pid; }

echo "screenshots: $work/main-window.png $work/main-window-x3.png $work/menu.png"
[ $failures -eq 0 ] && echo "all passed" || echo "$failures failed"
exit $((failures > 0))
