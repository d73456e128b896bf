"""The terrain of environments.json, computed as the game computes it (the seeded bumps, the hills,
the sampled height field with its triangle interpolation), so level files can be written with
heights that match what the truck drives on."""
import math

M32 = 0xFFFFFFFF

def lattice(seed, x, z):
    h = ((seed & M32) * 0x9E3779B1 & M32) ^ ((x & M32) * 0x85EBCA77 & M32) ^ ((z & M32) * 0xC2B2AE3D & M32)
    h ^= h >> 15
    h = (h * 0x2C1B3C6D) & M32
    h ^= h >> 12
    h = (h * 0x297A2D39) & M32
    h ^= h >> 15
    return (h & 0xFFFF) / 65535.0 * 2.0 - 1.0

def bumps(seed, x, z):
    cell = 16.0
    gx, gz = x / cell, z / cell
    ix, iz = math.floor(gx), math.floor(gz)
    blend = lambda t: (1.0 - math.cos(t * 3.14159265)) * 0.5
    fx, fz = blend(gx - ix), blend(gz - iz)
    a, b = lattice(seed, ix, iz), lattice(seed, ix + 1, iz)
    c, d = lattice(seed, ix, iz + 1), lattice(seed, ix + 1, iz + 1)
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fz


class Terrain:
    def __init__(self, env):
        t = env["terrain"]
        self.origin = t["origin"]
        self.size = (t["size"][0], t["size"][2])
        self.samples = t["samples"]
        self.seed = t["seed"]
        self.rough = t["roughness"]
        self.hills = [(h["at"][0], h["at"][2], h["radius"], h["height"]) for h in t["hills"]]
        self.rivers = [([(p[0], p[2]) for p in r["points"]], r.get("width", 18.0), r.get("depth", 3.0)) for r in t.get("rivers", [])]
        n = self.samples
        self.cell = (self.size[0] / (n - 1), self.size[1] / (n - 1))
        self.grid = [[self.analytic(self.origin[0] + x * self.cell[0], self.origin[2] + z * self.cell[1]) - self.origin[1]
                      for x in range(n)] for z in range(n)]

    def banks(self, x, z):
        h = self.origin[1] + self.rough * bumps(self.seed, x, z)
        for hx, hz, r, ht in self.hills:
            h += ht * math.exp(-((x - hx) ** 2 + (z - hz) ** 2) / (r * r))
        return h

    @staticmethod
    def river_distance(pts, x, z):
        best = 1e18
        for (ax, az), (bx, bz) in zip(pts, pts[1:]):
            abx, abz = bx - ax, bz - az
            l2 = abx * abx + abz * abz
            t = min(max(((x - ax) * abx + (z - az) * abz) / l2, 0.0), 1.0) if l2 > 1e-6 else 0.0
            best = min(best, math.hypot(x - (ax + abx * t), z - (az + abz * t)))
        return best

    def carve(self, x, z):
        c = 0.0
        for pts, width, depth in self.rivers:
            reach = width * 0.5 * 1.55
            d = self.river_distance(pts, x, z)
            if d < reach:
                t = d / reach
                c = max(c, depth * (1 - t * t) ** 2)
        return c

    def analytic(self, x, z):
        return self.banks(x, z) - self.carve(x, z)

    def river_water(self):
        out = []
        for pts, width, depth in self.rivers:
            for (ax, az), (bx, bz) in zip(pts, pts[1:]):
                mx, mz = (ax + bx) / 2, (az + bz) / 2
                ln = math.hypot(bx - ax, bz - az)
                sx, sz = ((bz - az) / ln, (ax - bx) / ln) if ln > 1e-4 else (1, 0)
                reach = width * 0.5 * 1.55
                bank = min(self.banks(mx + sx * reach, mz + sz * reach), self.banks(mx - sx * reach, mz - sz * reach))
                surface = bank - 1.0
                h = depth
                out.append(((mx, surface - h / 2, mz), math.degrees(math.atan2(bx - ax, bz - az)), (width, h, ln + width * 0.5)))
        return out

    def inside(self, x, z):
        lx, lz = x - self.origin[0], z - self.origin[2]
        return 0 <= lx <= self.size[0] and 0 <= lz <= self.size[1]

    def height(self, x, z):
        """The world height of the surface the truck drives on; the base height off the terrain."""
        lx, lz = x - self.origin[0], z - self.origin[2]
        if not self.inside(x, z):
            return self.origin[1]
        n = self.samples
        gx = min(max(lx / self.cell[0], 0.0), n - 1.0)
        gz = min(max(lz / self.cell[1], 0.0), n - 1.0)
        ix, iz = min(int(gx), n - 2), min(int(gz), n - 2)
        fx, fz = gx - ix, gz - iz
        g = self.grid
        h00, h10, h01, h11 = g[iz][ix], g[iz][ix + 1], g[iz + 1][ix], g[iz + 1][ix + 1]
        if fx + fz <= 1.0:
            v = h00 + (h10 - h00) * fx + (h01 - h00) * fz
        else:
            v = h11 + (h01 - h11) * (1.0 - fx) + (h10 - h11) * (1.0 - fz)
        return self.origin[1] + v
