"""Tracks levels: checkpoint runs across the terrain, over hills, through mud and over the rivers on
bridges. Each design is its route of waypoints (the start first) and its mud patches."""
import math
from levelfile import *
from route import *
import world


LEVELS = {
 3: dict(name="Badger Hollow", wps=[(150,-260),(150,-200),(185,-135),(160,-60),(110,0),(70,60)],
         mud=[(2, 0.6, 0.6)]),
 4: dict(name="East Ford", wps=[(190,-40),(245,-48),(350,-62),(405,5),(392,85),(350,140),(385,195)],
         mud=[(3, 0.7, 0.6)]),
 5: dict(name="Long Climb", wps=[(-230,120),(-270,180),(-330,235),(-395,250),(-440,300),(-420,370),(-350,400),(-300,360)],
         mud=[(1, 0.75, 0.6), (5, 0.75, 0.5)]),
 6: dict(name="Two Rivers", wps=[(200,-300),(240,-340),(355,-330),(420,-260),(400,-170),(375,-112),(250,-90),(180,-130),(150,-200)],
         mud=[(3, 0.8, 0.6), (6, 0.8, 0.5)]),
 7: dict(name="Northern Hills", wps=[(-200,40),(-160,110),(-150,190),(-110,260),(-40,300),(30,330),(110,340),(170,300),(250,300),(260,380),(200,450)],
         mud=[(2, 0.85, 0.5), (5, 0.85, 0.5), (8, 0.85, 0.5)], cp_size=[12,6,3]),
 8: dict(name="Lake Loop", wps=[(-60,-300),(-120,-280),(-200,-250),(-290,-230),(-330,-160),(-320,-80),(-280,-20),(-230,30),(-150,20),(-90,-30),(-60,-100)],
         mud=[(1, 0.9, 0.5), (4, 0.9, 0.6), (7, 0.9, 0.5), (9, 0.9, 0.5)], cp_size=[12,6,3]),
 9: dict(name="River Run", wps=[(100,-200),(160,-250),(230,-300),(360,-300),(420,-240),(450,-150),(400,-40),(360,40),(250,40),(180,60),(140,120),(200,240),(360,230)],
         mud=[(2, 1.0, 0.5), (5, 1.0, 0.5), (8, 1.0, 0.5), (10, 1.0, 0.4)], cp_size=[10,6,3]),
 10: dict(name="Grand Tour", wps=[(-300,-300),(-220,-330),(-120,-340),(-20,-300),(60,-250),(150,-220),(250,-210),(360,-200),(430,-120),(440,0),(380,80),(372,186),(230,230),(120,290),(0,290),(-100,250)],
         mud=[(2, 1.1, 0.5), (4, 1.1, 0.4), (8, 1.1, 0.5), (11, 1.1, 0.5), (14, 1.1, 0.5)], cp_size=[10,6,3]),
}

def make(T, n):
    d = LEVELS[n]
    wps = d["wps"]
    lvl = route_level(T, d["name"], wps, cp_size=d.get("cp_size"), mud=d.get("mud", ()), coins_per=2)
    return lvl

def write(levels_dir, T):
    for n in sorted(LEVELS):
        lvl = make(T, n)
        w = LEVELS[n]["wps"]
        slope = max(max_slope(T, a, b) for a, b in zip(w, w[1:]))
        print(f"tracks  {n:2d} {lvl['name']:<16} {len(lvl['checkpoints']):2d} checkpoints, {length(w):5.0f} m, steepest {slope:.2f}")
        write_level(f"{levels_dir}/tracks/level_{n:02d}.json", lvl)
