"""Parking levels: a route of checkpoints across the lot, ending in a bay between parked cars that is
the finish. Harder with the level: more checkpoints, narrower gates and bays, cones, lanes."""
import math
from levelfile import *

COLORS = ["#8a1f1f", "#1f3f8a", "#d0d0d0", "#2a2a2a", "#c9a227", "#3d6b3a", "#6b3d6b", "#b35a1f"]

def fr(yaw):
    s = math.radians(yaw)
    return (math.sin(s), math.cos(s)), (math.cos(s), -math.sin(s))

def off(p, yaw, ahead=0.0, right=0.0):
    f, r = fr(yaw)
    return [p[0] + f[0] * ahead + r[0] * right, p[1] + f[1] * ahead + r[1] * right]

def car(p, yaw, k):
    return {"shape": "box", "position": vec([p[0], 0.75, p[1]]), **({"yaw": norm_yaw(yaw)} if abs(norm_yaw(yaw)) > 0.01 else {}),
            "size": [2, 1.5, 4.5], "color": COLORS[k % len(COLORS)]}

def line(a, b, w=0.15, color="#ffffff"):
    m = lerp(a, b, 0.5)
    return {"shape": "box", "position": vec([m[0], 0.03, m[1]]), "yaw": norm_yaw(heading(a, b)), "size": vec([w, 0.06, dist2(a, b)]),
            "color": color, "solid": False}

def cone(p):
    return {"shape": "cylinder", "position": vec([p[0], 0.4, p[1]]), "size": [0.45, 0.8, 0.45], "color": "#ff6a13"}

def barrier(a, b):
    m = lerp(a, b, 0.5)
    return {"shape": "box", "position": vec([m[0], 0.5, m[1]]), "yaw": norm_yaw(heading(a, b)), "size": vec([0.5, 1.0, dist2(a, b)]),
            "color": "#d8d8d8"}

def bay(B, yaw, W, k=0, neighbours=1):
    """A parking bay at B facing yaw (the way the truck drives in), W wide between the cars beside it,
    and its painted lines and back wall. Returns props, finish, the approach point."""
    props = []
    depth = 5.5
    for side in (-1, 1):
        for n in range(neighbours):
            c = off(B, yaw, right=side * (W / 2 + 1.2 + n * (W + 2.4)))
            props.append(car(c, yaw, k + n * 2 + (side > 0)))
        for n in range(neighbours + 1):
            x = side * (W / 2 + n * (W + 2.4))
            props.append(line(off(B, yaw, ahead=-depth / 2, right=x), off(B, yaw, ahead=depth / 2, right=x)))
    span = neighbours * (W + 2.4) + W / 2
    props.append(barrier(off(B, yaw, ahead=depth / 2 + 0.6, right=-span), off(B, yaw, ahead=depth / 2 + 0.6, right=span)))
    # the letter P painted in the bay
    props.append(line(off(B, yaw, ahead=-1.0, right=-0.4), off(B, yaw, ahead=1.0, right=-0.4), w=0.3, color="#f2d21b"))
    props.append(line(off(B, yaw, ahead=1.0, right=-0.4), off(B, yaw, ahead=1.0, right=0.4), w=0.3, color="#f2d21b"))
    props.append(line(off(B, yaw, ahead=0.1, right=-0.4), off(B, yaw, ahead=0.1, right=0.4), w=0.3, color="#f2d21b"))
    props.append(line(off(B, yaw, ahead=0.1, right=0.4), off(B, yaw, ahead=1.0, right=0.4), w=0.3, color="#f2d21b"))
    fin_p = off(B, yaw, ahead=2.0)
    fin = place([fin_p[0], 1, fin_p[1]], yaw, [max(1.0, W - 1.0), 3, 1.0])
    approach = off(B, yaw, ahead=-30)
    return props, fin, approach

def parking_level(name, wps, B, yaw, W, props=(), cp_w=8, neighbours=1, k=0, lane=False):
    bprops, fin, approach = bay(B, yaw, W, k, neighbours)
    if lane:
        # barriers either side of the last stretch: the truck comes in straight or not at all
        for side in (-1, 1):
            a = off(B, yaw, ahead=-27, right=side * 4.5)
            b = off(B, yaw, ahead=-11, right=side * 4.5)
            bprops.append(barrier(a, b))
    pts = [(0, -60)] + list(wps) + [approach]
    lvl = {"name": name, "checkpoints": []}
    for i, c in enumerate(pts[1:]):
        y = heading(pts[i], c) if i + 1 < len(pts) - 1 else yaw
        lvl["checkpoints"].append(place([c[0], 1, c[1]], y, [cp_w, 6, 3]))
    coins = []
    for a, b in zip(pts, pts[1:]):
        m = lerp(a, b, 0.5)
        coins.append(vec([m[0], 1, m[1]]))
    lvl["coins"] = coins
    # The finish opens with the last checkpoint (the approach to the bay): "OnFinish" is that
    # checkpoint's volume, so the bay cannot be won before the route is driven.
    lvl["onFinish"] = dict(lvl["checkpoints"][-1])
    lvl["finish"] = fin
    lvl["props"] = list(props) + bprops
    return lvl

def slalom(a, b, n, side=3.0):
    """Cones beside the way from a to b, alternating sides."""
    out = []
    for k in range(n):
        t = (k + 1) / (n + 1)
        p = lerp(a, b, t)
        y = heading(a, b)
        out.append(cone(off(p, y, right=side if k % 2 else -side)))
    return out

LEVELS = {
 3: lambda: parking_level("Row Three", [(0, -20), (-10, 20), (25, 25)], (70, 40), 90, 4.6),
 4: lambda: parking_level("Cone Alley", [(0, -25), (-10, 15), (-40, 40), (-20, 75)], (-80, 60), -90, 4.4,
                          props=slalom((0, -25), (-10, 15), 3) + slalom((-10, 15), (-40, 40), 2)),
 5: lambda: parking_level("Back Lot", [(0, -25), (45, -25), (65, 20), (50, 62)], (-15, 82), -90, 4.2, cp_w=7,
                          props=slalom((45, -25), (65, 20), 4)),
 6: lambda: parking_level("Corner Bay", [(0, -20), (-35, -5), (-60, 30), (-40, 70), (-80, 45)], (-70, -70), 180, 4.0, cp_w=7, neighbours=2,
                          props=slalom((0, -20), (-35, -5), 2) + slalom((-35, -5), (-60, 30), 3)),
 7: lambda: parking_level("Tight Lane", [(0, -25), (45, -20), (85, 15), (85, 65), (50, 88), (10, 85), (0, 70)], (-60, 40), -100, 3.9, cp_w=6, neighbours=2,
                          props=slalom((45, -20), (85, 15), 3) + slalom((50, 88), (10, 85), 3), lane=True),
 8: lambda: parking_level("Full House", [(0, -5), (-40, 0), (-70, 30), (-50, 70), (0, 80), (50, 60), (82, 35)], (75, -40), 180, 3.8, cp_w=6, neighbours=3,
                          props=slalom((-40, 0), (-70, 30), 3) + slalom((0, 80), (50, 60), 3), lane=True),
 9: lambda: parking_level("Night Shift", [(0, -25), (40, -5), (75, 30), (60, 75), (10, 80), (-40, 60), (-75, 20), (-88, 0)], (-50, -40), 130, 3.7, cp_w=6, neighbours=3,
                          props=slalom((40, -5), (75, 30), 3) + slalom((60, 75), (10, 80), 4) + slalom((-40, 60), (-75, 20), 3), lane=True),
 10: lambda: parking_level("Valet Master", [(0, -25), (-35, -5), (-75, 20), (-70, 70), (-20, 85), (30, 70), (75, 40), (80, -10)], (45, -75), -90, 3.6, cp_w=5, neighbours=3,
                          props=slalom((-35, -5), (-75, 20), 3) + slalom((-70, 70), (-20, 85), 4) + slalom((30, 70), (75, 40), 3), lane=True),
}

def write(levels_dir):
    for n in sorted(LEVELS):
        lvl = LEVELS[n]()
        print(f"parking {n:2d} {lvl['name']:<16} {len(lvl['checkpoints']):2d} checkpoints, bay {lvl['finish']['size'][0] + 1.0:.1f} m wide")
        write_level(f"{levels_dir}/parking/level_{n:02d}.json", lvl)
