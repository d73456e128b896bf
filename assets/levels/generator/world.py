"""The shared environments: the terrain (hills, two rivers, the lake) and the parking lot."""
import json, sys
from levelfile import vec

HILLS = [
    # the first ones: the meadow's surroundings
    ((-90, 120), 45, 16), ((200, 150), 60, 22), ((-230, -40), 50, 18), ((220, -180), 40, 12),
    ((60, 230), 35, 10), ((-200, 220), 55, 25),
    # the wider country
    ((390, 340), 70, 28), ((-390, 320), 60, 22), ((-400, -230), 55, 15), ((110, -300), 45, 12),
    ((440, -70), 40, 14), ((-30, 390), 50, 18), ((-330, 60), 40, 10), ((160, 420), 45, 16),
    # hollows: the lake's basin and the pond by the bend
    ((-215, -95), 26, -8), ((-180, -40), 12, -6.5),
]
RIVERS = [
    {"points": [[300, 0, -500], [292, 0, -300], [315, 0, -120], [305, 0, 60], [318, 0, 250], [305, 0, 500]], "width": 18, "depth": 3},
    {"points": [[-500, 0, -420], [-260, 0, -395], [-20, 0, -425], [180, 0, -405], [296, 0, -392]], "width": 16, "depth": 3},
]

def terrain_env(lake_surface=None, pond=None):
    t = {
        "origin": [-500, 0, -500],
        "size": [1000, 0, 1000],
        "samples": 257,
        "seed": 7,
        "roughness": 0.25,
        "hills": [{"at": [x, 0, z], "radius": r, "height": h} for (x, z), r, h in HILLS],
        "rivers": RIVERS,
        "water": [],
    }
    return t

PARKING = {
    "center": [0, 0, 0],
    "size": [200, 0, 200],
    "start": {"position": [0, 0.6, -60], "yaw": 0},
    "props": [
        {"shape": "box", "position": [-20, 0.75, -30], "size": [2, 1.5, 4.5], "color": "#8a1f1f"},
        {"shape": "box", "position": [-20, 0.75, -20], "size": [2, 1.5, 4.5], "color": "#1f3f8a"},
        {"shape": "box", "position": [20, 0.75, -10], "size": [2, 1.5, 4.5], "color": "#d0d0d0"},
        {"shape": "box", "position": [20, 0.75, 0], "size": [2, 1.5, 4.5], "color": "#2a2a2a"},
        {"shape": "box", "position": [-45, 0.75, 30], "size": [4.5, 1.5, 2], "color": "#c9a227"},
        {"shape": "box", "position": [0, 0.15, 60], "size": [60, 0.3, 0.4], "color": "#ffffff", "solid": False},
        # lamp posts and planters along the lot's edges
        {"shape": "cylinder", "position": [-92, 3, -92], "size": [0.3, 6, 0.3], "color": "#6d7278"},
        {"shape": "cylinder", "position": [92, 3, -92], "size": [0.3, 6, 0.3], "color": "#6d7278"},
        {"shape": "cylinder", "position": [-92, 3, 92], "size": [0.3, 6, 0.3], "color": "#6d7278"},
        {"shape": "cylinder", "position": [92, 3, 92], "size": [0.3, 6, 0.3], "color": "#6d7278"},
        {"shape": "box", "position": [0, 0.4, -95], "size": [30, 0.8, 3], "color": "#4c6b34"},
        {"shape": "box", "position": [0, 0.4, 95], "size": [30, 0.8, 3], "color": "#4c6b34"}
    ],
}

def lake_water(T, centre, size, ring):
    """A water volume whose surface lies 0.6 m below the lowest point of the rim around `centre`."""
    import math
    lowest = min(T.height(centre[0] + ring * math.cos(a / 16 * math.tau), centre[1] + ring * math.sin(a / 16 * math.tau))
                 for a in range(16))
    surface = lowest - 0.6
    h = size[1]
    return {"position": vec([centre[0], surface - h / 2 - T.height(*centre), centre[1]]), "size": vec(size)}

def env():
    from terrain import Terrain
    t = terrain_env()
    T = Terrain({"terrain": t})
    t["water"] = [lake_water(T, (-215, -95), [50, 3, 70], 34)]
    return {"terrain": t, "parking": PARKING}, T


def write(levels_dir):
    """environments.json, and the pond of tracks level 2 that sits in the hollow by its bend."""
    import json, re
    E, T = env()
    t = E["terrain"]
    def c(o): return json.dumps(o, separators=(", ", ": "))
    lines = ["{", '  "terrain": {']
    keys = list(t.keys())
    for i, k in enumerate(keys):
        v = t[k]; comma = "," if i + 1 < len(keys) else ""
        if isinstance(v, list) and v and isinstance(v[0], dict):
            lines.append(f'    "{k}": [')
            for j, e in enumerate(v): lines.append("      " + c(e) + ("," if j + 1 < len(v) else ""))
            lines.append("    ]" + comma)
        else:
            lines.append(f'    "{k}": {c(v)}{comma}')
    lines.append("  },")
    p = E["parking"]
    lines.append('  "parking": {')
    keys = list(p.keys())
    for i, k in enumerate(keys):
        v = p[k]; comma = "," if i + 1 < len(keys) else ""
        if isinstance(v, list) and v and isinstance(v[0], dict):
            lines.append(f'    "{k}": [')
            for j, e in enumerate(v): lines.append("      " + c(e) + ("," if j + 1 < len(v) else ""))
            lines.append("    ]" + comma)
        else:
            lines.append(f'    "{k}": {c(v)}{comma}')
    lines.append("  }")
    lines.append("}")
    open(f"{levels_dir}/environments.json", "w").write("\n".join(lines) + "\n")
    # tracks 2: its pond sits in the hollow by the bend
    path = f"{levels_dir}/tracks/level_02.json"
    s = open(path).read()
    pond = lake_water(T, (-180, -40), [20, 3, 30], 15)
    s = re.sub(r'"water": \[\{"position": \[-180, [-0-9.]+, -40\]', '"water": [{"position": [-180, %s, -40]' % pond["position"][1], s)
    open(path, "w").write(s)
    return T
