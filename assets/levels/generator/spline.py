"""The game's Catmull-Rom spline (uniform, ends mirrored, arc length from 32 steps a segment)."""
import math, bisect

class Spline:
    def __init__(self, pts):
        self.p = [tuple(map(float, q)) for q in pts]
        self.segs = len(self.p) - 1
        self.table = [0.0]
        prev = self.pos(0.0)
        for i in range(1, self.segs * 32 + 1):
            cur = self.pos(i / 32)
            self.table.append(self.table[-1] + math.dist(cur, prev))
            prev = cur
        self.length = self.table[-1]

    def point(self, i):
        n = len(self.p)
        if i < 0: return tuple(2 * a - b for a, b in zip(self.p[0], self.p[1]))
        if i >= n: return tuple(2 * a - b for a, b in zip(self.p[-1], self.p[-2]))
        return self.p[i]

    def pos(self, t):
        t = min(max(t, 0.0), float(self.segs))
        i = min(int(t), self.segs - 1)
        u = t - i
        p0, p1, p2, p3 = self.point(i - 1), self.point(i), self.point(i + 1), self.point(i + 2)
        u2, u3 = u * u, u * u * u
        return tuple(0.5 * ((2 * b) + (-a + c) * u + (2 * a - 5 * b + 4 * c - d) * u2 + (-a + 3 * b - 3 * c + d) * u3)
                     for a, b, c, d in zip(p0, p1, p2, p3))

    def param(self, d):
        d = min(max(d, 0.0), self.length)
        hi = bisect.bisect_left(self.table, d)
        if hi == 0: return 0.0
        a, b = self.table[hi - 1], self.table[hi]
        f = (d - a) / (b - a) if b > a else 0.0
        return (hi - 1 + f) / 32

    def at(self, d):
        return self.pos(self.param(d))

    def heading(self, d):
        a, b = self.at(max(0, d - 1)), self.at(min(self.length, d + 1))
        return math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))

    def samples(self, step=1.0):
        n = max(1, math.ceil(self.length / step))
        return [(self.length * i / n, self.at(self.length * i / n)) for i in range(n + 1)]
