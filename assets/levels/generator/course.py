"""Stunt courses: features placed by distance along a route of waypoints."""
import math
from levelfile import *

TERRAIN = None  # set by the generator: the terrain the course stands on

def ground(p):
    return TERRAIN.height(p[0], p[-1]) if TERRAIN else 0.0

class Course:
    def __init__(self, name, wps):
        self.name, self.wps = name, wps
        self.lvl = {"name": name}
        self.ramps, self.props, self.rings, self.hurdle_list, self.coins = [], [], [], [], []
        self.segs = []
        acc = 0
        for a, b in zip(wps, wps[1:]):
            L = dist2(a, b)
            self.segs.append((acc, a, b, L))
            acc += L
        self.total = acc
        self.falling = None
        self.no_coins = []  # distance stretches without ground coins
        self.spans = []     # (from, to, what): no waypoint may fall inside one

    def at(self, d):
        """Point and heading at distance d along the route."""
        for acc, a, b, L in self.segs:
            if d <= acc + L or (acc, a, b, L) == self.segs[-1]:
                t = (d - acc) / L
                p = lerp(a, b, t)
                return p, heading(a, b)
        raise ValueError

    def fwd(self, yaw):
        s = math.radians(yaw)
        return (math.sin(s), math.cos(s))

    def off(self, p, yaw, ahead=0.0, right=0.0):
        f = self.fwd(yaw)
        r = (f[1], -f[0])
        return [p[0] + f[0] * ahead + r[0] * right, p[1] + f[1] * ahead + r[1] * right]

    # ---- features
    def ramp(self, d, h, l=12, w=8, ring=None, ring_spin=0):
        """A jump: the wedge ends at distance d; a ring where the truck flies (when asked)."""
        p, y = self.at(d - l / 2)
        lo, hi = ground(self.at(d - l)[0]), ground(self.at(d)[0])
        if abs(hi - lo) > 0.35:
            print(f"  warning: {self.name}: the ramp at {d} stands on a slope ({hi - lo:+.1f} m)")
        self.spans.append((d - l - 5, d + h * 4 + 5, f"ramp at {d}"))
        self.ramps.append(place([p[0], 0, p[1]], y, [w, h, l]))
        self.no_coins.append((d - l - 2, d + h * 4 + 8))
        if ring:
            q = self.off(p, y, ahead=l / 2 + ring)
            self.rings.append({"position": vec([q[0], h + 1.2, q[1]]), **({"yaw": norm_yaw(y)} if abs(y) > 0.01 else {}),
                               "radius": 3.2, **({"spin": ring_spin} if ring_spin else {})})
            # a coin in the ring: taken by a truck that flies through
            self.coins.append(vec([q[0], h + 1.1, q[1]]))

    def deck_course(self, d, length, gaps, height=5, w=9, up=40, kicker=(1.2, 6), gap=6):
        """An elevated run: up a long ramp from distance d onto a deck `length` m long (decks between
        gaps), each gap jumped from a kicker; down a ramp at the end. The falling point lies under it.
        The deck is level: its top stands `height` over the highest ground under the run."""
        span = [self.at(d + k)[0] for k in range(0, int(up * 2 + length) + 1, 2)]
        top = max(ground(p) for p in span) + height
        p, y = self.at(d + up / 2)
        self.ramps.append(place([p[0], 0, p[1]], y, [w, top - ground(p), up]))
        s = d + up
        pieces = gaps + 1
        deck = (length - gaps * gap) / pieces
        for k in range(pieces):
            c, yy = self.at(s + deck / 2)
            lows = min(ground(self.at(s + t)[0]) for t in range(0, int(deck) + 1, 2))
            hgt = top - lows + 0.5
            self.props.append({"shape": "box", "position": vec([c[0], top - hgt / 2 - ground(c), c[1]]), "yaw": norm_yaw(yy),
                               "size": vec([w, hgt, deck]), "color": "#8a7a66"})
            self.coins.append(vec([c[0], top + 1 - ground(c), c[1]]))
            if k < gaps:
                kp, ky = self.at(s + deck - kicker[1] / 2)
                self.ramps.append(place([kp[0], top - ground(kp), kp[1]], ky, [w, kicker[0], kicker[1]]))
                s += deck + gap
            else:
                s += deck
        p, y = self.at(s + up / 2)
        self.ramps.append(place([p[0], 0, p[1]], y + 180, [w, top - ground(p), up]))
        self.spans.append((d - 5, s + up + 8, f"deck course at {d}"))
        mid, my = self.at(d + up + length / 2)
        self.falling = {"position": vec([mid[0], 0.5, mid[1]]), **({"yaw": norm_yaw(my)} if abs(my) > 0.01 else {}),
                        "size": vec([w + 24, 3, length + 4]), "enabled": True}
        self.no_coins.append((d - 2, s + up + 2))
        return s + up

    def hurdles(self, d, templates, side=0.0, height=22):
        p, y = self.at(d)
        q = self.off(p, y, right=side)
        self.hurdle_list.append({"position": vec([q[0], height, q[1]]), "templates": templates})

    def build(self, coins_every=45, cp_size=None, finish_gap=(22, 42), falling=None):
        for lo, hi, what in self.spans:
            for acc, *_ in self.segs[1:]:
                if lo <= acc <= hi:
                    print(f"  warning: {self.name}: the {what} ({lo:.0f}-{hi:.0f}) holds the waypoint at {acc:.0f}")
        lvl = self.lvl
        wps = self.wps
        lvl["start"] = {"position": vec([wps[0][0], 1, wps[0][1]])}
        y0 = heading(wps[0], wps[1])
        if abs(y0) > 0.01: lvl["start"]["yaw"] = norm_yaw(y0)
        lvl["checkpoints"] = [place([c[0], 0, c[1]], heading(wps[i], c), cp_size) for i, c in enumerate(wps[1:])]
        ly = heading(wps[-2], wps[-1])
        f = self.fwd(ly)
        on = [wps[-1][0] + f[0] * finish_gap[0], wps[-1][1] + f[1] * finish_gap[0]]
        fin = [wps[-1][0] + f[0] * finish_gap[1], wps[-1][1] + f[1] * finish_gap[1]]
        d = coins_every / 2
        while d < self.total:
            if not any(lo <= d <= hi for lo, hi in self.no_coins):
                p, _ = self.at(d)
                self.coins.append(vec([p[0], 1, p[1]]))
            d += coins_every
        lvl["coins"] = self.coins
        # The finish opens with the last checkpoint: "OnFinish" is that checkpoint's volume, so the
        # finish cannot come alive before the route is driven (`on` still shapes the scenery).
        lvl["onFinish"] = dict(lvl["checkpoints"][-1])
        lvl["finish"] = place([fin[0], 0, fin[1]], ly)
        if TERRAIN and not isinstance(self, SeaCourse):
            from route import scenery
            self.props += scenery(TERRAIN, list(wps) + [on, fin], seed=int(abs(wps[0][0]) * 31 + abs(wps[0][1])), near=18)
        if self.ramps: lvl["ramps"] = self.ramps
        if self.rings: lvl["rings"] = self.rings
        if self.props: lvl["props"] = self.props
        if self.hurdle_list: lvl["hurdles"] = self.hurdle_list
        fp = falling or self.falling
        if fp: lvl["fallingPoint"] = fp
        return lvl


class SeaCourse(Course):
    """A causeway over the sea: boxes along the route, pads at the bends, gaps to jump from kickers."""
    def __init__(self, name, wps, width=12):
        super().__init__(name, wps)
        self.width = width
        self.gaps = []  # (distance of the gap's start, length)

    def gap(self, d, length=6, kicker=(1.2, 6)):
        self.gaps.append((d, length, kicker))
        self.spans.append((d - kicker[1] - 5, d + length + 8, f"gap at {d}"))
        self.no_coins.append((d - kicker[1] - 2, d + length + 4))

    def build(self, coins_every=45, cp_size=None, finish_gap=(22, 42), falling=None):
        w = self.width
        # the causeway: pieces between gaps, on each segment
        cuts = sorted(self.gaps)
        ends = [(-30.0, None)]  # start behind the start point
        pieces = []
        pos = -30.0
        for d, L, k in cuts:
            pieces.append((pos, d))
            pos = d + L
        pieces.append((pos, self.total + finish_gap[1] + 20))
        n = 0
        for a, b in pieces:
            # split the piece at the waypoints so each box is straight
            marks = [a] + [acc for acc, *_ in self.segs if a < acc < b] + [b]
            for s0, s1 in zip(marks, marks[1:]):
                p0, y0 = self.at_ext(s0 + 0.01)
                p1, _ = self.at_ext(s1 - 0.01)
                mid = lerp(p0, p1, 0.5)
                self.props.append({"shape": "box", "position": vec([mid[0], -0.5, mid[1]]), "yaw": norm_yaw(y0),
                                   "size": vec([w, 1, dist2(p0, p1) + 0.02]), "color": "#7d6b55"})
        for _, a, _, _ in self.segs[1:]:
            self.props.append({"shape": "box", "position": vec([a[0], -0.5, a[1]]), "size": vec([w + 2, 1, w + 2]), "color": "#7d6b55"})
        for d, L, (kh, kl) in cuts:
            kp, ky = self.at(d - kl / 2)
            self.ramps.append(place([kp[0], 0, kp[1]], ky, [w - 2, kh, kl]))
        if cuts:
            d, L, _ = max(cuts, key=lambda c: c[1])
            gp, gy = self.at(d + L / 2)
            self.falling = {"position": vec([gp[0], -1, gp[1]]), **({"yaw": norm_yaw(gy)} if abs(gy) > 0.01 else {}),
                            "size": vec([w + 4, 2, L]), "enabled": True}
        lvl = super().build(coins_every, cp_size, finish_gap, falling)
        # on the sea: the start's own pad goes when the level starts; the sea below fails the level
        lvl["onTerrain"] = False
        st = self.wps[0]
        y = heading(self.wps[0], self.wps[1])
        b = self.off(list(st), y, ahead=-50)
        lvl["ground"] = place([b[0], -0.5, b[1]], y, [40, 1, 30])
        xs = [p[0] for p in self.wps]; zs = [p[1] for p in self.wps]
        lvl["sea"] = place([(min(xs) + max(xs)) / 2, -4, (min(zs) + max(zs)) / 2], None,
                           [max(xs) - min(xs) + 300, 4, max(zs) - min(zs) + 300])
        return lvl

    def at_ext(self, d):
        """Like at(), but the route runs on straight past its ends."""
        if d < 0:
            p, y = self.at(0)
            return self.off(p, y, ahead=d), y
        if d > self.total:
            p, y = self.at(self.total)
            return self.off(p, y, ahead=d - self.total), y
        return self.at(d)
