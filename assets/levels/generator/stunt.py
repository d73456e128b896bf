"""Stunt levels: ramps and jumps with rings, hurdles dropping, raised decks with gaps over a falling
point, and causeways on the sea. Levels 01 and 02 are written by hand."""
from levelfile import *
import course
from course import Course, SeaCourse

def l3():
    c = Course("Ring Run", [(-60, -300), (-60, -250), (-60, -150), (-20, -60), (-20, 40)])
    c.ramp(90, 2.0, ring=3)
    c.ramp(180, 2.5, ring=3)
    c.ramp(300, 3.0, l=14, ring=3)
    return c.build(falling={"position": [-100, 0, -200], "size": [10, 3, 10], "enabled": False})

def l4():
    c = Course("Falling Crates", [(-120, -320), (-120, -270), (-120, -170), (-80, -90), (-80, 0), (-40, 80)])
    c.ramp(85, 2.5, ring=3)
    c.hurdles(130, ["crate", "barrel"], side=7)
    c.ramp(190, 3.0, l=14, ring=3)
    c.hurdles(270, ["crate", "barrel"], side=-7)
    c.ramp(300, 3.0, l=14, ring=3)
    return c.build(falling={"position": [-160, 0, -200], "size": [10, 3, 10], "enabled": False})


def l5():
    c = Course("High Deck", [(150, -320), (150, -270), (150, -80), (150, 20), (100, 100), (60, 170)])
    c.deck_course(60, 70, gaps=1, height=5)
    c.ramp(290, 3.0, l=14, ring=3)
    c.hurdles(350, ["crate", "barrel"], side=6)
    return c.build()

def l6():
    c = SeaCourse("Causeway Leap", [(800, -300), (800, -240), (800, -120), (840, -40), (840, 80), (800, 160), (800, 260)])
    c.gap(100, 6)
    c.ramp(215, 2.5, ring=3)
    c.gap(300, 7, (1.4, 6))
    c.ramp(440, 3.0, l=14, ring=3)
    return c.build()

def l7():
    c = Course("Barrel Storm", [(-200, -330), (-200, -280), (-160, -200), (-160, -100), (-100, -40), (-40, 10), (0, 90), (40, 170)])
    c.ramp(80, 2.5, ring=3, ring_spin=40)
    c.hurdles(110, ["barrel", "rock"], side=6)
    c.ramp(180, 3.0, l=14, ring=3, ring_spin=-40)
    c.hurdles(215, ["barrel", "log"], side=-6)
    c.ramp(285, 3.0, l=14, ring=3, ring_spin=60)
    c.hurdles(345, ["rock", "log", "crate"], side=6)
    c.ramp(450, 3.5, l=16, ring=3)
    c.ramp(540, 3.0, l=14, ring=3, ring_spin=-60)
    return c.build()

def l8():
    c = Course("Twin Decks", [(40, -330), (40, -280), (40, -20), (0, 60), (0, 170), (-40, 230), (-60, 320), (-120, 380)])
    c.deck_course(60, 140, gaps=2, height=6, gap=6.5, kicker=(1.3, 6))
    c.hurdles(345, ["crate", "barrel", "rock"], side=6)
    c.ramp(380, 3.0, l=14, ring=3, ring_spin=50)
    c.ramp(470, 3.5, l=16, ring=3)
    return c.build()

def l9():
    c = SeaCourse("Open Sea", [(-800, -350), (-800, -290), (-800, -170), (-760, -80), (-760, 40), (-800, 120), (-800, 220), (-760, 300), (-760, 420)])
    c.gap(80, 6)
    c.ramp(150, 2.5, ring=3, ring_spin=45)
    c.gap(240, 7, (1.4, 6))
    c.hurdles(300, ["crate", "barrel"], side=5)
    c.ramp(370, 3.0, l=14, ring=3, ring_spin=-45)
    c.gap(470, 8, (1.6, 7))
    c.hurdles(560, ["barrel", "rock"], side=-5)
    c.ramp(660, 3.0, l=14, ring=3, ring_spin=60)
    return c.build()

def l10():
    c = Course("Stunt Master", [(-300, -360), (-300, -310), (-300, -30), (-240, 30), (-150, 60), (-60, 40), (20, -20), (100, -60), (160, 0), (160, 80)])
    c.deck_course(60, 150, gaps=2, height=6, gap=7, kicker=(1.5, 6))
    c.hurdles(315, ["crate", "barrel", "rock", "log"], side=6)
    c.ramp(370, 3.0, l=14, ring=3, ring_spin=-50)
    c.hurdles(440, ["barrel", "rock"], side=-6)
    c.ramp(475, 3.5, l=16, ring=3, ring_spin=60)
    c.ramp(565, 3.5, l=16, ring=3)
    c.hurdles(630, ["log", "rock"], side=6)
    c.ramp(665, 3.0, l=14, ring=3, ring_spin=-60)
    c.ramp(755, 3.5, l=16, ring=3, ring_spin=45)
    c.ramp(845, 3.5, l=16, ring=3)
    return c.build()

LEVELS = {3: l3, 4: l4, 5: l5, 6: l6, 7: l7, 8: l8, 9: l9, 10: l10}

def write(levels_dir, T):
    course.TERRAIN = T
    for n in sorted(LEVELS):
        lvl = LEVELS[n]()
        print(f"stunt   {n:2d} {lvl['name']:<16} {len(lvl['checkpoints']):2d} checkpoints, ramps {len(lvl.get('ramps', []))}, "
              f"rings {len(lvl.get('rings', []))}, hurdle droppers {len(lvl.get('hurdles', []))}"
              + (", on the sea" if lvl.get("onTerrain") is False else ""))
        write_level(f"{levels_dir}/stunt/level_{n:02d}.json", lvl)
