"""Levels on the terrain from a route: checkpoints at the waypoints, coins along the way, bridges
where the way crosses a river, mud where asked."""
import math
from levelfile import *

def seg_river_crossings(T, a, b):
    """Points along a → b (every metre) where the way is over a river channel deeper than 0.3 m:
    returns a list of (t_from, t_to) stretches."""
    n = max(2, int(dist2(a, b)))
    out, inside, t0 = [], False, 0
    for k in range(n + 1):
        t = k / n
        p = lerp(a, b, t)
        c = T.carve(p[0], p[-1])
        if c > 0.3 and not inside:
            inside, t0 = True, t
        elif c <= 0.3 and inside:
            inside = False
            out.append((t0, t))
    if inside: out.append((t0, 1.0))
    return out

def bridge_props(T, a, b, t0, t1, width=9.0, railings=True, name_color="#8c8377"):
    """A deck over a river on the way from a to b between fractions t0 and t1 (with 3 m to spare at
    each end), level with the higher bank, and its railings."""
    L = dist2(a, b)
    t0 = max(0.0, t0 - 3.0 / L); t1 = min(1.0, t1 + 3.0 / L)
    p0, p1 = lerp(a, b, t0), lerp(a, b, t1)
    h0, h1 = T.height(p0[0], p0[-1]), T.height(p1[0], p1[-1])
    top = max(h0, h1) + 0.05
    yaw = heading(a, b)
    mid = lerp(p0, p1, 0.5)
    length = dist2(p0, p1)
    hm = T.height(mid[0], mid[-1])
    thick = 1.0
    props = [{"shape": "box", "position": vec([mid[0], top - thick / 2 - hm, mid[-1]]), "yaw": norm_yaw(yaw),
              "size": vec([width, thick, length]), "color": name_color}]
    if railings:
        s = math.radians(yaw)
        rx, rz = math.cos(s), -math.sin(s)  # right of the heading
        for side in (-1, 1):
            cx, cz = mid[0] + rx * side * (width / 2 - 0.15), mid[-1] + rz * side * (width / 2 - 0.15)
            props.append({"shape": "box", "position": vec([cx, top + 0.4 - T.height(cx, cz), cz]), "yaw": norm_yaw(yaw),
                          "size": vec([0.3, 0.8, length]), "color": "#d8d4cc"})
    ramps = []
    # a short wedge where the deck stands above the bank it meets, rising towards the deck
    f = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))
    for p, h, sign in ((p0, h0, -1), (p1, h1, 1)):
        step = top - h
        if step > 0.2:
            c = [p[0] + f[0] * 2.0 * sign, p[-1] + f[1] * 2.0 * sign]
            ramps.append(place([c[0], 0, c[1]], yaw + (180 if sign > 0 else 0), [width, step, 4.0]))
    return props, ramps

def route_level(T, name, wps, start_yaw=None, cp_size=None, coins_per=2, mud=(), extra=None, finish_gap=(22, 42),
                bridge_width=9.0):
    """wps: [start, cp1, ..., cpN]; the finish follows the last checkpoint along its heading.
    mud: list of (segment index, drag, length share) — the patch sits in the middle of that stretch."""
    start = wps[0]
    cps = wps[1:]
    lvl = {"name": name}
    yaw0 = heading(start, cps[0]) if start_yaw is None else start_yaw
    lvl["start"] = {"position": vec([start[0], 1, start[1]]), **({"yaw": norm_yaw(yaw0)} if abs(yaw0) > 0.01 else {})}
    pts = [start] + cps
    lvl["checkpoints"] = []
    for i, c in enumerate(cps):
        y = heading(pts[i], c)
        lvl["checkpoints"].append(place([c[0], 0, c[1]], y, cp_size))
    # the finish straight on from the last checkpoint
    last_yaw = heading(pts[-2], pts[-1])
    s = math.radians(last_yaw)
    fwd = (math.sin(s), math.cos(s))
    on = [cps[-1][0] + fwd[0] * finish_gap[0], cps[-1][1] + fwd[1] * finish_gap[0]]
    fin = [cps[-1][0] + fwd[0] * finish_gap[1], cps[-1][1] + fwd[1] * finish_gap[1]]
    # The finish opens with the last checkpoint: "OnFinish" is that checkpoint's volume, so the
    # finish cannot come alive before the route is driven (`on` still shapes the way and the scenery).
    lvl["onFinish"] = dict(lvl["checkpoints"][-1])
    lvl["finish"] = place([fin[0], 0, fin[1]], last_yaw)
    route = pts + [on, fin]
    props, ramps, coins, muds = [], [], [], []
    avoid = []  # stretches with no coins: bridges
    for i in range(len(route) - 1):
        a, b = route[i], route[i + 1]
        for t0, t1 in seg_river_crossings(T, a, b):
            L = dist2(a, b)
            if t0 * L < 35 or (1 - t1) * L < 12:
                print(f"  warning: {name}: a bridge {t0 * L:.0f} m after point {i} and {(1 - t1) * L:.0f} m before the next")
            p, r = bridge_props(T, a, b, t0, t1, bridge_width)
            props += p; ramps += r
            avoid.append((i, t0 - 12 / dist2(a, b), t1 + 12 / dist2(a, b)))
    for i in range(len(pts) - 1):
        a, b = pts[i], pts[i + 1]
        for k in range(coins_per):
            t = (k + 1) / (coins_per + 1)
            if any(j == i and lo <= t <= hi for j, lo, hi in avoid): continue
            p = lerp(a, b, t)
            coins.append(vec([p[0], 1, p[1]]))
    for seg, drag, share in mud:
        a, b = pts[seg], pts[seg + 1]
        L = dist2(a, b) * share
        m = lerp(a, b, 0.5)
        muds.append({"position": vec([m[0], 0, m[1]]), "yaw": norm_yaw(heading(a, b)), "size": vec([16, 3, L]), "drag": drag})
    lvl["coins"] = coins
    props += scenery(T, route, seed=len(route) * 7919 + int(abs(route[0][0]) + abs(route[0][1])))
    if muds: lvl["mud"] = muds
    if ramps: lvl["ramps"] = ramps
    if props: lvl["props"] = props
    if extra: extra(lvl, route)
    return lvl

def length(wps):
    return sum(dist2(a, b) for a, b in zip(wps, wps[1:]))

def max_slope(T, a, b):
    n = max(2, int(dist2(a, b) / 2))
    worst = 0
    for k in range(n):
        p, q = lerp(a, b, k / n), lerp(a, b, (k + 1) / n)
        worst = max(worst, abs(T.height(q[0], q[-1]) - T.height(p[0], p[-1])) / dist2(p, q))
    return worst

def seg_dist(p, a, b):
    ax, az, bx, bz = a[0], a[-1], b[0], b[-1]
    abx, abz = bx - ax, bz - az
    l2 = abx * abx + abz * abz
    t = min(max(((p[0] - ax) * abx + (p[1] - az) * abz) / l2, 0.0), 1.0) if l2 > 1e-6 else 0.0
    return math.hypot(p[0] - (ax + abx * t), p[1] - (az + abz * t))

def scenery(T, route, seed, every=40.0, near=16.0, far=34.0, water=()):
    """Trees and rocks beside the way, clear of it (and of every other stretch of it), of rivers and of
    the given water volumes (centre x, z and half sizes)."""
    import random
    rnd = random.Random(seed)
    props = []
    for a, b in zip(route, route[1:]):
        L = dist2(a, b)
        n = int(L / every)
        y = heading(a, b)
        for k in range(n):
            t = (k + rnd.random()) / max(n, 1)
            side = rnd.choice((-1, 1))
            lat = rnd.uniform(near, far) * side
            p = lerp(a, b, t)
            s = math.radians(y)
            q = [p[0] + math.cos(s) * lat, p[-1] - math.sin(s) * lat]
            if not T.inside(q[0], q[1]) or T.carve(q[0], q[1]) > 0.05: continue
            if min(seg_dist(q, c, d) for c, d in zip(route, route[1:])) < near - 2: continue
            if any(abs(q[0] - wx) < hx + 4 and abs(q[1] - wz) < hz + 4 for wx, wz, hx, hz in water): continue
            if rnd.random() < 0.75:
                h = rnd.uniform(4.0, 7.0)
                props.append({"shape": "cylinder", "position": vec([q[0], h / 2, q[1]]), "size": vec([0.5, h, 0.5]), "color": "#5a3d24"})
                r = rnd.uniform(2.2, 3.4)
                props.append({"shape": "sphere", "position": vec([q[0], h + r * 0.6, q[1]]), "size": vec([r * 2, r * 2, r * 2]),
                              "color": rnd.choice(["#2f5d2a", "#3b6e2f", "#2a5238", "#466b2a"]), "solid": False})
            else:
                r = rnd.uniform(0.8, 1.8)
                props.append({"shape": "sphere", "position": vec([q[0], r * 0.4, q[1]]), "size": vec([r * 2, r * 2, r * 2]),
                              "color": rnd.choice(["#7a7672", "#6a665f", "#8a847a"])})
    return props
