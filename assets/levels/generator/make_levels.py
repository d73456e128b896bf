#!/usr/bin/env python3
"""Writes the level files from the designs in this folder: environments.json (the terrain with its
hills, rivers and lake; the parking lot) and levels 03 to 10 of every mode. Levels 01 and 02 are
written by hand and only read here (the pond of tracks level 2 follows the terrain).

    make_levels.py            write into the levels folder above this one
    make_levels.py DIR        write into DIR (a copy of the levels folder) instead
    make_levels.py --map      print a map of the terrain (10 m a character across, 20 m down)

The files are data like any other: after changing a design here, run this, then
`ridgeback validate-content` and the autopilot test (tests/game/content/autopilot_all_levels.sh).
The heights here are computed as the game computes them (terrain.py, spline.py), so what is
written stands where the game builds it."""
import os
import sys

sys.dont_write_bytecode = True  # keep the assets folder free of caches
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import parking
import spline_roads
import stunt
import tracks
import world


def terrain_map(T):
    chars = " .:-=+*#%@"
    for z in range(480, -500, -20):
        row = ""
        for x in range(-480, 500, 10):
            h = T.height(x, z)
            row += "~" if T.carve(x, z) > 1.2 else "o" if h < -0.8 else chars[min(9, max(0, int(h / 3)))]
        print(f"{z:5d} {row}")


def main(args):
    if args[:1] == ["--map"]:
        _, T = world.env()
        terrain_map(T)
        return 0
    levels = os.path.abspath(args[0]) if args else os.path.dirname(HERE)
    for mode in ("tracks", "stunt", "spline", "parking"):
        if not os.path.isdir(os.path.join(levels, mode)):
            print(f"{levels} is not a levels folder (no {mode}/)", file=sys.stderr)
            return 2
    T = world.write(levels)
    tracks.write(levels, T)
    stunt.write(levels, T)
    spline_roads.write(levels)
    parking.write(levels)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
