#!/usr/bin/env python3
"""Writes the hostile_args test game: every selected built-in function is called with hostile
arguments (NaN, infinities, huge and negative numbers, fractions, empty and long strings).

The function names and argument counts come from the registration tables at the end of the
function family sources, so a new function of a swept family is swept too. Run it again after
adding functions:  python3 tests/games/hostile_args/generate.py
The sprites, backgrounds, font and path of the project are kept as they are; objects, scripts,
rooms and game.toml are written anew.
"""
import json
import os
import pathlib
import re
import shutil

HERE = pathlib.Path(__file__).resolve().parent
SRC = HERE.parents[2] / "src"
PROJECT = HERE / "project"

# Families swept after the drawing ones.
PLAIN_FAMILIES = ["window", "tiles", "resources_images", "fonts", "ds_functions", "files",
                  "file_system", "ini_registry", "strings", "system", "transitions", "external", "mplay"]
# Families swept first in the draw event, so that they really draw.
DRAW_FAMILIES = ["draw_state", "draw_shapes", "draw_sprites", "draw_text", "draw_paths", "surfaces",
                 "particles", "particles_items", "d3d", "d3d_models"]

EXCLUDED = {
    # Delete or rename files given by name.
    "file_delete": "deletes files",
    "file_rename": "renames files",
    # Open network connections (then find, create and join would reach the network).
    "mplay_init_tcpip": "opens a network connection",
    # Run other programs.
    "execute_program": "runs a program",
    "execute_shell": "runs a program",
    # Change the registry store.
    "registry_write_string": "changes the registry",
    "registry_write_real": "changes the registry",
    "registry_write_string_ext": "changes the registry",
    "registry_write_real_ext": "changes the registry",
    "registry_set_root": "changes the registry root",
    # Not of the swept families (system.cpp also holds the clipboard, program and URL functions).
    "clipboard_has_text": "clipboard, not swept",
    "clipboard_get_text": "clipboard, not swept",
    "clipboard_set_text": "changes the user's clipboard",
    "window_handle": "not swept",
    "set_program_priority": "changes the process priority",
    "set_application_title": "not swept",
    "Vexa_OpenURL": "opens a browser",
    "Vexa_OpenURL_ext": "opens a browser",
    "Vexa_OpenURL_full": "opens a browser",
    # The sweep needs the drawing surface the whole frame.
    "set_automatic_draw": "would stop the frames the sweep draws in",
}

# The hostile values: script expressions built at run time from the globals of scr_values.
VALUES = ["global.h_nan", "global.h_pinf", "global.h_ninf", "global.h_big", "-global.h_big",
          "2147483648", "-2147483649", "4294967296", "-1", "0", "0.5", '""', "global.h_long"]
# Mixed rows: the first arguments a valid id (0), the rest hostile.
MIXED_LEADS = [["0"], ["0", "0"], ["1"]]
# Leads of families whose live ids are not 0: the room's tile and its depth.
FAMILY_LEADS = {"tiles": [["10000001"], ["5"]]}

# Functions that free ids or reset contents (names of them).
ENDING = re.compile(r"_(destroy|delete|close|clear)$|^ds_.*_read$|^(file_|)close$")
TABLE_ROW = re.compile(r'^\s*\{"([A-Za-z_0-9]+)",\s*[^"]*?,\s*(-?\d+)\},', re.M)


def table(family):
    # A family file sits in the lib/ folder of its module.
    text = next(SRC.glob(f"*/lib/{family}.cpp")).read_text()
    return [(m.group(1), int(m.group(2))) for m in TABLE_ROW.finditer(text)]


def calls(name, argc, family=""):
    if argc < 0:  # variable argument count
        counts = [0, 1, 3]
    else:
        counts = [argc]
    out = []
    for n in counts:
        if n == 0:
            out.append(f"{name}();")
            continue
        rows = [[v] * n for v in VALUES]
        for lead in MIXED_LEADS + FAMILY_LEADS.get(family, []):
            if len(lead) < n:
                rows += [lead + [v] * (n - len(lead)) for v in VALUES]
        if n >= 3:  # only the last argument hostile: an id 0, then ordinary ones
            rows += [["0"] + ["1"] * (n - 2) + [v] for v in VALUES]
        out += [f"{name}({', '.join(r)});" for r in rows]
    return out


def script_body(name, argc, family):
    return "\n".join(calls(name, argc, family)) + "\n"


VALUES_SCRIPT = """// The hostile values, built at run time.
global.h_big = power(10, 300);
global.h_pinf = global.h_big * global.h_big;
global.h_ninf = -global.h_pinf;
global.h_nan = global.h_pinf - global.h_pinf;
// Strings have no escapes: the long text holds backslashes (key separators to the registry)
// and '#' (a line break when drawn).
global.h_long = string_repeat("Wide W\\n#", 8000);
"""

# Resources with id 0 (and 1) for every kind the sweep passes ids of.
SETUP_SCRIPT = """// Ids 0 and 1 of every data structure kind and of surfaces, a closed file id, an open file id.
var i;
for (i = 0; i < 2; i += 1) {
  ds_stack_create(); ds_queue_create(); ds_list_create(); ds_map_create();
  ds_priority_create(); ds_grid_create(3, 3);
}
ds_list_add(0, 1); ds_list_add(0, "a"); ds_map_add(0, "k", 1); ds_priority_add(0, "p", 2);
ds_stack_push(0, 1); ds_queue_enqueue(0, 1);
var f;
f = file_text_open_write("hostile_closed.txt"); file_text_close(f);
file_bin_open("hostile_open.bin", 2);
view_angle[1] = 30;  // a turned view for the mouse mappings
surface_create(16, 16); surface_create(8, 8);  // surfaces 0 and 1
d3d_model_create(); d3d_model_create();  // models 0 and 1
d3d_model_block(0, 0, 0, 0, 8, 8, 8, 1, 1);
"""


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def main():
    swept = {}
    for family in PLAIN_FAMILIES + DRAW_FAMILIES:
        for name, argc in table(family):
            if name in EXCLUDED or name in swept:
                continue
            if family == "system" and not name.startswith("date_"):
                continue
            swept[name] = (family, argc)

    for sub in ["scripts", "objects", "rooms"]:
        shutil.rmtree(PROJECT / sub, ignore_errors=True)

    scripts = [("scr_values", VALUES_SCRIPT), ("scr_setup", SETUP_SCRIPT)]
    plain, draw, ending = [], [], []
    for name, (family, argc) in swept.items():
        # Script names keep to short words: "perspective" is cut to "persp".
        sname = "h_" + name.replace("perspective", "persp")
        scripts.append((sname, script_body(name, argc, family)))
        # Functions that free ids come last, so the others meet ids 0 and 1 still alive.
        if ENDING.search(name) and family not in DRAW_FAMILIES and name != "string_delete":
            ending.append(sname)
        else:
            (draw if family in DRAW_FAMILIES else plain).append(sname)
    plain += ending

    index = [f"count = {len(scripts)}"]
    for i, (sname, body) in enumerate(scripts):
        index += ["[[resource]]", f"index = {i}", f'name = "{sname}"', f'file = "{sname}"']
        write(PROJECT / "scripts" / f"{sname}.bscript", body)
    write(PROJECT / "scripts" / "index.toml", "\n".join(index) + "\n")

    # HOSTILE_TRACE=1 names each function before its calls (to find a slow or failing one).
    trace = os.environ.get("HOSTILE_TRACE") == "1"
    call = (lambda s: f'show_debug_message("{s}"); {s}();') if trace else (lambda s: f"{s}();")
    # Both sweeps run in the first draw event, drawing ones first while sprite, background and
    # font 0 still exist (the resource functions delete and replace them). screen_redraw() of the
    # plain sweep runs the draw event again: the flag keeps that from sweeping anew.
    body = ("global.h_drawn = true;\n" + "\n".join(call(s) for s in draw)
            + '\nshow_debug_message("draw sweep done");\n' + "\n".join(call(s) for s in plain)
            + '\nshow_debug_message("plain sweep done");\n')
    drawn = "if (!global.h_drawn) {\n" + body + "}\n"
    obj = {"events": [
        {"type": 0, "number": 0, "actions": [{"code": "global.h_drawn = false;\nscr_values(); scr_setup();\n"}]},
        {"type": 8, "number": 0, "actions": [{"code": drawn}]},
    ]}
    write(PROJECT / "objects" / "obj_sweep.json", json.dumps(obj, indent=1) + "\n")
    # A plain object with sprite 0: the later frames draw it with whatever the sweep left.
    write(PROJECT / "objects" / "obj_plain.json", json.dumps({"sprite": 0, "events": []}) + "\n")
    write(PROJECT / "objects" / "index.toml",
          'count = 2\n[[resource]]\nindex = 0\nname = "obj_sweep"\nfile = "obj_sweep"\n'
          '[[resource]]\nindex = 1\nname = "obj_plain"\nfile = "obj_plain"\n')
    # Two views (scr_setup turns the second): the window and mouse functions map through them.
    room = {"width": 64, "height": 48, "color": 0, "enable_views": True,
            "views": [{"view": 0, "visible": True, "xview": 0, "yview": 0, "wview": 32, "hview": 24,
                       "xport": 0, "yport": 0, "wport": 32, "hport": 24},
                      {"view": 1, "visible": True, "xview": 16, "yview": 8, "wview": 32, "hview": 24,
                       "xport": 32, "yport": 24, "wport": 16, "hport": 12}],
            "tiles": [{"x": 0, "y": 0, "background": 1, "xo": 0, "yo": 0, "w": 16, "h": 16,
                       "depth": 5, "id": 10000001}],
            "backgrounds": [{"layer": 0, "visible": True, "index": 0, "x": 3, "y": 2,
                             "htiled": True, "vtiled": True}],
            "instances": [{"x": 8, "y": 8, "object": 0, "id": 100001},
                          {"x": 20, "y": 20, "object": 1, "id": 100002}]}
    write(PROJECT / "rooms" / "room0.json", json.dumps(room) + "\n")
    write(PROJECT / "rooms" / "index.toml",
          'count = 1\n[[resource]]\nindex = 0\nname = "room0"\nfile = "room0"\n')
    write(PROJECT / "game.toml",
          "[game]\nid = 31\nlast_instance_id = 100100\nroom_order = [0]\n\n"
          "[settings]\n# Errors are traced and the game goes on.\nshowerrors = false\n"
          "aborterrors = false\nargerrors = false\n")
    print(f"{len(swept)} functions swept, {sum(len(calls(n, a, f)) for n, (f, a) in swept.items())} calls")


if __name__ == "__main__":
    main()
