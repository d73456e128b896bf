"""Helpers to write level files: compact JSON, headings, checkpoints facing the way the truck comes,
coins along the line."""
import json, math

def r1(v):
    v = round(v, 2)
    return int(v) if v == int(v) else v

def vec(p):
    return [r1(c) for c in p]

def heading(a, b):
    """Yaw in degrees from a to b (0 along +z, 90 along +x)."""
    return math.degrees(math.atan2(b[0] - a[0], b[-1] - a[-1]))

def norm_yaw(y):
    while y > 180: y -= 360
    while y < -180: y += 360
    return r1(y)

def place(pos, yaw=None, size=None):
    d = {"position": vec(pos)}
    if yaw is not None and abs(yaw) > 0.01: d["yaw"] = norm_yaw(yaw)
    if size is not None: d["size"] = vec(size)
    return d

def lerp(a, b, t):
    return [a[i] + (b[i] - a[i]) * t for i in range(len(a))]

def dist2(a, b):
    return math.hypot(b[0] - a[0], b[-1] - a[-1])

def dumps(obj):
    """One entry a line: lists of objects and of points spread over lines, everything else compact."""
    def inline(o):
        return json.dumps(o, separators=(", ", ": "))
    out = ["{"]
    keys = list(obj.keys())
    for i, k in enumerate(keys):
        v = obj[k]
        comma = "," if i + 1 < len(keys) else ""
        if isinstance(v, list) and v and (isinstance(v[0], dict) or isinstance(v[0], list)) and len(inline(v)) > 90:
            out.append(f'  "{k}": [')
            for j, e in enumerate(v):
                out.append("    " + inline(e) + ("," if j + 1 < len(v) else ""))
            out.append("  ]" + comma)
        elif isinstance(v, dict) and len(inline(v)) > 100:
            sub = list(v.keys())
            out.append(f'  "{k}": {{')
            for j, kk in enumerate(sub):
                vv = v[kk]
                c2 = "," if j + 1 < len(sub) else ""
                if isinstance(vv, list) and vv and isinstance(vv[0], (list, dict)) and len(inline(vv)) > 90:
                    out.append(f'    "{kk}": [')
                    for m, e in enumerate(vv):
                        out.append("      " + inline(e) + ("," if m + 1 < len(vv) else ""))
                    out.append("    ]" + c2)
                else:
                    out.append(f'    "{kk}": {inline(vv)}{c2}')
            out.append("  }" + comma)
        else:
            out.append(f'  "{k}": {inline(v)}{comma}')
    out.append("}")
    return "\n".join(out) + "\n"

def write_level(path, lvl):
    """Writes a level file, keeping the medal times a file already has (scripts/set-medal-times.sh sets
    them from the autopilot's runs, which the generator cannot know)."""
    try:
        old = json.load(open(path))
    except (OSError, ValueError):
        old = {}
    if "medals" in old and "medals" not in lvl:
        lvl = {"medals": old["medals"], **lvl}
    open(path, "w").write(dumps(lvl))
