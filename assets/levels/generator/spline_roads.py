"""Spline roads over the sea: a road laid by turns and climbs, on a bank with bridges over the water;
checkpoints as far apart as the straight way between them stays on the road."""
import math
from levelfile import *
from spline import Spline

def turtle(x, z, h, y0, steps, spacing=25.0):
    """Control points from a list of (length, turn degrees over it, height at its end)."""
    pts = [(x, y0, z)]
    y = y0
    for L, turn, y1 in steps:
        n = max(1, round(L / spacing))
        for k in range(n):
            h += turn / n
            x += math.sin(math.radians(h)) * L / n
            z += math.cos(math.radians(h)) * L / n
            t = (k + 1) / n
            yy = y + (y1 - y) * (1 - math.cos(math.pi * t)) / 2
            pts.append((x, yy, z))
        y = y1
    return pts

def chord_ok(sp, samples, d0, d1, limit):
    a, b = sp.at(d0), sp.at(d1)
    n = max(2, int((d1 - d0) / 2))
    for k in range(n + 1):
        t = k / n
        p = (a[0] + (b[0] - a[0]) * t, a[2] + (b[2] - a[2]) * t)
        # nearest road sample
        best = min(math.hypot(s[0] - p[0], s[2] - p[1]) for dd, s in samples if d0 - 5 <= dd <= d1 + 5)
        if best > limit: return False
    return True

def spline_level(name, x, z, h, steps, width=12, bridges=(), railings=None, max_gap=110, bank=True, coin_every=35):
    pts = turtle(x, z, h, 2.0, steps)
    sp = Spline(pts)
    samples = sp.samples(2.0)
    L = sp.length
    hw = width / 2
    # checkpoints: as far apart as the straight way between them stays on the road (and its verge)
    limit = hw - 1.6
    cps = []
    d = 0.0
    start_d = 12.0
    end_d = L - 55.0
    cur = start_d
    while True:
        nxt = min(cur + max_gap, end_d)
        while nxt - cur > 20 and not chord_ok(sp, samples, cur, nxt, limit):
            nxt -= 5
        if nxt >= end_d - 1:
            break
        cps.append(nxt)
        cur = nxt
    cps.append(end_d)
    lvl = {"name": name}
    s0 = sp.at(start_d)
    lvl["start"] = {"position": vec([s0[0], s0[1] + 1.2, s0[2]])}
    y0 = sp.heading(start_d)
    if abs(y0) > 0.01: lvl["start"]["yaw"] = norm_yaw(y0)
    top = max(p[1] for p in pts)
    road = {"points": [vec(p) for p in pts], "width": width}
    if bank: road["bank"] = r1(top + 3.0)
    if bridges:
        road["bridges"] = []
        for i, (a, b) in enumerate(bridges):
            e = {"from": r1(a), "to": r1(b)}
            if railings is not None and not railings[i]: e["railings"] = False
            road["bridges"].append(e)
    lvl["road"] = road
    xs = [p[0] for p in pts]; zs = [p[2] for p in pts]
    lvl["sea"] = place([(min(xs) + max(xs)) / 2, -4, (min(zs) + max(zs)) / 2], None,
                       [max(xs) - min(xs) + 400, 4, max(zs) - min(zs) + 400])
    lvl["checkpoints"] = []
    for d in cps:
        p = sp.at(d)
        lvl["checkpoints"].append(place([p[0], p[1] + 0.3, p[2]], sp.heading(d), [width + 2, 6, 3]))
    # Coins on the straight ways between the checkpoints (they stay on the road), one every
    # `coin_every` metres, at the road's height there.
    coins = []
    marks = [start_d] + cps
    carry = coin_every
    for d0, d1 in zip(marks, marks[1:]):
        a, b = sp.at(d0), sp.at(d1)
        chord = math.hypot(b[0] - a[0], b[2] - a[2])
        t = carry
        while t < chord:
            f = t / chord
            road = sp.at(d0 + (d1 - d0) * f)
            coins.append(vec([a[0] + (b[0] - a[0]) * f, road[1] + 1, a[2] + (b[2] - a[2]) * f]))
            t += coin_every
        carry = t - chord
    lvl["coins"] = coins
    pf = sp.at(L - 15)
    # The finish opens with the last checkpoint: "OnFinish" is that checkpoint's volume, so the
    # finish cannot come alive before the route is driven.
    lvl["onFinish"] = dict(lvl["checkpoints"][-1])
    lvl["finish"] = place([pf[0], pf[1] + 0.3, pf[2]], sp.heading(L - 15), [width + 2, 6, 3])
    info = f"{L:.0f} m, up to {top:.0f} m above the sea"
    return lvl, info, sp

LEVELS = {
 3: lambda: spline_level("Harbour Loop", -200, -300, 0,
        [(120, 0, 2), (150, 40, 4), (120, 0, 6), (150, -50, 6), (100, 0, 4)], width=12, bridges=[(140, 200)]),
 4: lambda: spline_level("Lighthouse Climb", 300, -320, 10,
        [(100, 0, 2), (150, 60, 6), (100, 0, 10), (150, -70, 12), (150, 30, 8), (100, 0, 6)], width=12, bridges=[(120, 190), (480, 560)]),
 5: lambda: spline_level("Island Hop", -500, -250, -10,
        [(100, 0, 2), (160, 70, 5), (120, -20, 9), (180, -80, 14), (120, 30, 10), (150, 60, 6), (100, 0, 4)],
        width=11, bridges=[(110, 190), (420, 520), (700, 770)]),
 6: lambda: spline_level("Sea Cliffs", 500, -300, 0,
        [(100, 0, 3), (140, -80, 8), (120, 40, 14), (150, 90, 18), (130, -60, 14), (160, -40, 10), (120, 50, 6), (100, 0, 4)],
        width=11, bridges=[(100, 170), (380, 470), (760, 850)]),
 7: lambda: spline_level("Serpent Bay", -300, 150, 90,
        [(100, 0, 2), (120, 90, 6), (100, -90, 10), (120, 90, 14), (120, -100, 18), (150, 40, 20), (120, -60, 14), (140, 80, 8), (100, 0, 5)],
        width=10, bridges=[(90, 160), (330, 420), (640, 720), (930, 1000)], railings=[True, True, False, True]),
 8: lambda: spline_level("Gull Heights", 200, 200, 180,
        [(100, 0, 3), (150, -90, 9), (130, 70, 16), (150, 100, 22), (120, -80, 24), (150, -70, 18), (130, 90, 12), (140, -50, 7), (100, 0, 4)],
        width=10, bridges=[(100, 180), (380, 470), (700, 790), (1000, 1080)], railings=[True, False, True, False]),
 9: lambda: spline_level("Storm Coast", -600, 500, 135,
        [(100, 0, 3), (140, 90, 8), (120, -90, 14), (150, 100, 20), (130, -110, 26), (150, 60, 24), (130, -80, 18), (150, 90, 12), (140, -60, 7), (100, 0, 4)],
        width=9.5, bridges=[(90, 170), (350, 440), (660, 760), (960, 1050), (1180, 1260)], railings=[True, False, False, True, False]),
 10: lambda: spline_level("Ocean Highway", 700, 600, -135,
        [(100, 0, 3), (160, 100, 10), (130, -100, 18), (150, 110, 26), (140, -120, 30), (160, 80, 28), (140, -90, 22), (160, 100, 16), (150, -80, 10), (140, 60, 6), (100, 0, 4)],
        width=9, bridges=[(100, 190), (380, 480), (700, 800), (1000, 1100), (1250, 1340), (1450, 1520)],
        railings=[False, True, False, True, False, False]),
}

def write(levels_dir):
    for n in sorted(LEVELS):
        lvl, info, sp = LEVELS[n]()
        print(f"spline  {n:2d} {lvl['name']:<16} {len(lvl['checkpoints']):2d} checkpoints, {info}, bridges {len(lvl['road'].get('bridges', []))}")
        write_level(f"{levels_dir}/spline/level_{n:02d}.json", lvl)
