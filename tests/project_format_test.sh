#!/usr/bin/env bash
# Project files seen from the command line: resources placed by the index their own file gives
# (build, run, dump, build again; an index given twice named by `check` with both files), files
# that do not parse reported on one line as FILE:LINE:COLUMN like every other problem, and every
# fault of a JSON file listed, up to a bound. Usage: project_format_test.sh BRINDLE WORKDIR
set -u
brindle=$1; work=$2
rm -rf "$work"; mkdir -p "$work"
source "$(dirname "$0")/../scripts/headless-env.sh" "$work"
cd "$work" || exit 1
fail=0
"$brindle" new base >/dev/null || { echo "brindle new failed"; exit 1; }

# Problems of `brindle check PROJECT` (standard error without the summary line).
problems() {
    "$brindle" check "$1" 2>&1 >/dev/null | grep -v '^brindle: '
}

# --- Order by the index in a resource's own file -------------------------------------------------
# Objects obj_z (index 0) and obj_y (index 2) take their places; obj_a and obj_ball fill the free
# ones in the order of their names. Paths: pth_b (index 0) before pth_a, a TOML kind.
cp -R base ord
printf '{"index": 0}\n' >ord/objects/obj_z.json
printf '{"index": 2, "depth": 5}\n' >ord/objects/obj_y.json
printf '{}\n' >ord/objects/obj_a.json
mkdir -p ord/paths
printf 'index = 0\npoints = [[0, 0, 100], [10, 0, 100]]\n' >ord/paths/pth_b.toml
printf 'points = [[0, 0, 100]]\n' >ord/paths/pth_a.toml
cat >>ord/objects/obj_ball/create.bscript <<'EOF'
for (i = 0; i < 4; i += 1) show_debug_message("object " + string(i) + " " + object_get_name(i));
show_debug_message("path 0 " + path_get_name(0) + ", path 1 " + path_get_name(1));
EOF
"$brindle" build ord -o ord.bin || { echo "order: the build failed"; fail=1; }
"$brindle" run ord.bin --headless --frames 1 >ord.out 2>/dev/null
printf 'object 0 obj_z\nobject 1 obj_a\nobject 2 obj_y\nobject 3 obj_ball\npath 0 pth_b, path 1 pth_a\n' >ord.want
grep -E '^(object|path) ' ord.out | diff ord.want - || { echo "order: the resources are not where their files place them"; fail=1; }
# The dump writes the numbers into the files (no index.toml), and builds back the same.
"$brindle" dump ord.bin ord_dump || fail=1
[ ! -e ord_dump/objects/index.toml ] && [ ! -e ord_dump/paths/index.toml ] ||
    { echo "order: the dump wrote an index.toml"; fail=1; }
grep -q '"index": 1' ord_dump/objects/obj_a.json && grep -qx 'index = 1' ord_dump/paths/pth_a.toml ||
    { echo "order: the dump does not give each file its index"; cat ord_dump/objects/obj_a.json; fail=1; }
"$brindle" build ord_dump -o ord2.bin && "$brindle" dump ord2.bin ord_dump2 &&
    diff -r ord_dump ord_dump2 >/dev/null || { echo "order: dump, build, dump changes the project"; fail=1; }
"$brindle" run ord2.bin --headless --frames 1 2>/dev/null | grep -E '^(object|path) ' | diff -q ord.want - >/dev/null ||
    { echo "order: the dumped project runs otherwise"; fail=1; }

# Faults of the numbers: each names its files, and nothing is written.
cp -R ord twice
printf '{"index": 2}\n' >twice/objects/obj_a.json
printf 'index = -1\n' >twice/paths/pth_a.toml
printf 'order = ["obj_z", "obj_a", "obj_y", "obj_ball"]\n' >twice/objects/index.toml
problems twice >twice.err
printf '%s\n' 'paths/pth_a.toml: index must be a whole number from 0 to 999999' \
    'objects/obj_a.json: index 2, but objects/index.toml gives it index 1' >twice.want
diff twice.want twice.err || { echo "order: the faults of the numbers"; fail=1; }
rm twice/objects/index.toml
problems twice | grep -qxF 'objects/obj_y.json: index 2 is also the index of objects/obj_a.json' ||
    { echo "order: an index given twice is not named with both files"; fail=1; }
"$brindle" build twice -o twice.bin 2>/dev/null && { echo "order: a build with an index given twice"; fail=1; }
[ ! -e twice.bin ] || { echo "order: a failed build wrote a game"; fail=1; }

# --- Files that do not parse: one line each, FILE:LINE:COLUMN: message ----------------------------
while IFS='|' read -r file content want; do
    rm -rf broken; cp -R base broken; mkdir -p "broken/$(dirname "$file")"
    printf "$content" >"broken/$file"
    got=$(problems broken)
    [ "$got" = "$want" ] || { printf '%s\n  expected: %s\n  got:      %s\n' "$file" "$want" "$got"; fail=1; }
done <<'EOF'
game.toml|[game]\nid = \nroom_order = ["room_main"]\n|game.toml:2:6: missing value after key-value separator '=': expected value, but got nothing
sprites/spr_ball.toml|images = 1\norigin = [16, 16\n|sprites/spr_ball.toml:3:1: missing array separator `,` after a value: should be `,`
sounds/snd_beep.toml|kind = 0\nextension = ".wav\n|sounds/snd_beep.toml:2:13: the next token is not a valid string: here
constants.toml|[[constant]]\nname = "A"\nname = "B"\n|constants.toml:3:8: value ("name") already exists: value defined twice
paths/pth.toml|points = 3\n|paths/pth.toml:1:10: bad_cast to array: the actual type is integer
objects/obj_ball.json|{ "sprite": |objects/obj_ball.json:1:13: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal
rooms/room_main.json|{\n  "width": 10,,\n}|rooms/room_main.json:2:15: syntax error while parsing object key - unexpected ','; expected string literal
EOF

# --- Every fault of a JSON file, and the files after it still checked ----------------------------
cp -R base faults
printf '{"sprite": "spr_nope",\n "solid": "yes",\n "bogus": 1,\n "events": {"stepp": "x = 1;"}}\n' \
    >faults/objects/obj_ball.json
printf '{"instances": [{"x": 0, "y": 0, "object": "obj_none", "color": 1}]}\n' >faults/rooms/room_main.json
problems faults >faults.err
printf '%s\n' \
    'objects/obj_ball.json:1:12: object: field "sprite": no sprite is named "spr_nope"' \
    'objects/obj_ball.json:4:13: object: unknown event "stepp" (the event names are listed in docs/project-format.md)' \
    'objects/obj_ball.json:2:2: object: field "solid" has the wrong type' \
    'objects/obj_ball.json:3:2: object: unknown field "bogus"' \
    'rooms/room_main.json:1:43: room instances: field "object": no object is named "obj_none"' \
    'rooms/room_main.json:1:55: room instance: unknown field "color"' >faults.want
diff faults.want faults.err || { echo "faults: not every fault of each file is listed"; fail=1; }
# A file with very many faults lists a bounded number of them.
{ printf '{'; for i in $(seq 1 40); do printf '"bad%d": 1, ' "$i"; done; printf '"depth": 0}\n'; } \
    >faults/objects/obj_ball.json
n=$(problems faults | grep -c '^objects/obj_ball.json')
[ "$n" -eq 21 ] || { echo "faults: $n lines for a file with 40 faults, expected 20 and the note"; fail=1; }
problems faults | grep -qxF 'objects/obj_ball.json: more problems follow; only the first 20 of a file are listed' ||
    { echo "faults: no note that more problems follow"; fail=1; }
exit $fail
