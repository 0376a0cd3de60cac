"""Low-poly geometry: flat-shaded boxes, tubes, ellipsoids and extrusions with per-vertex
skin weights and a material per face. Coordinates are glTF's (right-handed, Y up, the model
faces +Z, its left side is +X)."""

import math


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    l = math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])
    return (a[0] / l, a[1] / l, a[2] / l) if l > 1e-12 else (0.0, 1.0, 0.0)


def rot_y(p, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return (p[0] * c + p[2] * s, p[1], -p[0] * s + p[2] * c)


def rot_x(p, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return (p[0], p[1] * c - p[2] * s, p[1] * s + p[2] * c)


def rot_z(p, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return (p[0] * c - p[1] * s, p[0] * s + p[1] * c, p[2])


def _q(v):
    # Positions on a 0.1 mm grid: keeps the output stable against float noise in the maths
    # that placed them, and keeps the glTF text short.
    return tuple(round(c, 4) + 0.0 for c in v)


class Mesh:
    """Vertices with a normal and up to four (joint, weight) pairs; faces carry a material."""

    def __init__(self):
        self.pos, self.nrm, self.joints, self.weights = [], [], [], []
        self.faces = []  # (material name, colour, (i, j, k))
        self._shared = {}  # smooth-group vertices by (group, material, position, skin)
        self._groups = 0

    def group(self):
        """A new smooth surface: its faces share vertices and average their normals."""
        self._groups += 1
        return self._groups

    def _vertex(self, p, n, skin, group=None, material=None):
        if group is not None:
            key = (group, material, _q(p), tuple(sorted((skin or {0: 1.0}).items())))
            i = self._shared.get(key)
            if i is not None:
                self._acc[i] = add(self._acc[i], n)
                return i
            i = self._vertex(p, n, skin)
            self._shared[key] = i
            self._acc[i] = n
            return i
        pairs = sorted(skin.items(), key=lambda kv: (-kv[1], kv[0]))[:4] if skin else [(0, 1.0)]
        total = sum(w for _, w in pairs)
        q = [round(255 * w / total) for _, w in pairs]
        q[0] += 255 - sum(q)  # weights must sum to exactly one after quantising
        while len(pairs) < 4:
            pairs.append((0, 0.0))
            q.append(0)
        self.pos.append(_q(p))
        self.nrm.append(tuple(round(c, 5) + 0.0 for c in n))
        self.joints.append(tuple(j if w else 0 for (j, _), w in zip(pairs, q)))
        self.weights.append(tuple(q))
        return len(self.pos) - 1

    _acc = None

    def polygon(self, pts, material, skins=None, normal=None, group=None):
        """A convex polygon, counter-clockwise seen from the side it faces; flat unless it
        belongs to a smooth group."""
        if normal is None:
            normal = (0.0, 0.0, 0.0)
            for i in range(1, len(pts) - 1):
                normal = add(normal, cross(sub(pts[i], pts[0]), sub(pts[i + 1], pts[0])))
            area_normal = normal
            normal = norm(normal)
        else:
            area_normal = normal
        if group is not None and self._acc is None:
            self._acc = {}
        idx = [self._vertex(p, area_normal if group is not None else normal,
                            skins[i] if skins else None, group, material[0])
               for i, p in enumerate(pts)]
        for i in range(1, len(idx) - 1):
            self.faces.append((material[0], material[1], (idx[0], idx[i], idx[i + 1])))

    def finish(self):
        """Normalises the averaged normals of smooth groups."""
        if self._acc:
            for i, n in self._acc.items():
                self.nrm[i] = tuple(round(c, 5) + 0.0 for c in norm(n))
            self._acc = {}
        return self

    def extend(self, other):
        base = len(self.pos)
        self.pos += other.pos
        self.nrm += other.nrm
        self.joints += other.joints
        self.weights += other.weights
        for m, c, (a, b, d) in other.faces:
            self.faces.append((m, c, (a + base, b + base, d + base)))

    def by_material(self):
        """Per material, in first-use order: (name, colour, vertex list, triangle indices into
        that list)."""
        self.finish()
        order, groups = [], {}
        for m, c, tri in self.faces:
            if m not in groups:
                groups[m] = (c, [])
                order.append(m)
            groups[m][1].append(tri)
        out = []
        for m in order:
            c, tris = groups[m]
            remap, verts, idx = {}, [], []
            for tri in tris:
                for v in tri:
                    if v not in remap:
                        remap[v] = len(verts)
                        verts.append(v)
                    idx.append(remap[v])
            out.append((m, c, verts, idx))
        return out

    def transformed(self, fn):
        """A copy with every position moved by fn; normals are recomputed per face."""
        out = Mesh()
        out.joints, out.weights = list(self.joints), list(self.weights)
        out.pos = [_q(fn(p)) for p in self.pos]
        out.nrm = list(self.nrm)
        out.faces = list(self.faces)
        for _, _, (a, b, c) in out.faces:
            n = norm(cross(sub(out.pos[b], out.pos[a]), sub(out.pos[c], out.pos[a])))
            for v in (a, b, c):
                out.nrm[v] = tuple(round(x, 5) + 0.0 for x in n)
        return out


def skin_of(bone):
    return {bone: 1.0} if isinstance(bone, int) else bone


def box(mesh, center, size, material, skin=None, top_scale=(1.0, 1.0), shift_top=(0.0, 0.0)):
    """An axis-aligned box; top_scale narrows the top face (a frustum), shift_top moves it."""
    cx, cy, cz = center
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    tx, tz = hx * top_scale[0], hz * top_scale[1]
    sx, sz = shift_top
    b = [(cx - hx, cy - hy, cz - hz), (cx + hx, cy - hy, cz - hz), (cx + hx, cy - hy, cz + hz),
         (cx - hx, cy - hy, cz + hz)]
    t = [(cx - tx + sx, cy + hy, cz - tz + sz), (cx + tx + sx, cy + hy, cz - tz + sz),
         (cx + tx + sx, cy + hy, cz + tz + sz), (cx - tx + sx, cy + hy, cz + tz + sz)]
    s = [skin_of(skin)] * 4 if skin is not None else None
    mesh.polygon([b[0], b[1], b[2], b[3]], material, s)
    mesh.polygon([t[3], t[2], t[1], t[0]], material, s)
    for i in range(4):
        j = (i + 1) % 4
        mesh.polygon([b[j], b[i], t[i], t[j]], material, s)


def ring_points(center, rx, rz, sides, phase=0.5):
    return [(center[0] + rx * math.sin(2 * math.pi * (i + phase) / sides), center[1],
             center[2] + rz * math.cos(2 * math.pi * (i + phase) / sides)) for i in range(sides)]


def tube(mesh, rings, material, sides=8, cap_bottom=True, cap_top=True, phase=0.5, smooth=True):
    """rings: list of (center, rx, rz, skin) along the tube, each a horizontal ellipse; the
    tube may run up or down (caps follow the list's first and last ring)."""
    if rings[0][0][1] > rings[-1][0][1]:
        rings = list(reversed(rings))
        cap_bottom, cap_top = cap_top, cap_bottom
    pts = [ring_points(c, rx, rz, sides, phase) for c, rx, rz, _ in rings]
    skins = [skin_of(s) if s is not None else None for _, _, _, s in rings]
    grp = mesh.group() if smooth else None
    for r in range(len(rings) - 1):
        lo, hi = pts[r], pts[r + 1]
        sl, sh = skins[r], skins[r + 1]
        for i in range(sides):
            j = (i + 1) % sides
            sk = [sl, sl, sh, sh] if sl is not None else None
            mesh.polygon([lo[i], lo[j], hi[j], hi[i]], material, sk, group=grp)
    if cap_bottom and rings[0][1] > 0:
        sk = [skins[0]] * sides if skins[0] is not None else None
        mesh.polygon(list(reversed(pts[0])), material, sk)
    if cap_top and rings[-1][1] > 0:
        sk = [skins[-1]] * sides if skins[-1] is not None else None
        mesh.polygon(pts[-1], material, sk)


def ellipsoid(mesh, center, radii, material, skin=None, seg=8, rings=5, clip_below=None,
              lat_range=(0.0, 1.0), keep=None, smooth=True):
    """A low-poly ellipsoid (lat_range 0 = bottom pole .. 1 = top pole; a partial range
    leaves an open cap)."""
    s = skin_of(skin) if skin is not None else None
    lo, hi = lat_range
    grp = mesh.group() if smooth else None

    def point(ri, si):
        lat = math.pi * (lo + (hi - lo) * ri / rings) - math.pi / 2
        lon = 2 * math.pi * (si + 0.5) / seg
        return (center[0] + radii[0] * math.cos(lat) * math.sin(lon),
                center[1] + radii[1] * math.sin(lat),
                center[2] + radii[2] * math.cos(lat) * math.cos(lon))

    for ri in range(rings):
        for si in range(seg):
            a, b = point(ri, si), point(ri, si + 1)
            c, d = point(ri + 1, si + 1), point(ri + 1, si)
            quad = [a, b, c, d]
            uniq = []
            for p in quad:
                if not uniq or max(abs(p[k] - uniq[-1][k]) for k in range(3)) > 1e-7:
                    uniq.append(p)
            if len(uniq) > 1 and max(abs(uniq[0][k] - uniq[-1][k]) for k in range(3)) <= 1e-7:
                uniq.pop()
            if len(uniq) < 3:
                continue
            if clip_below is not None and max(p[1] for p in uniq) < clip_below:
                continue
            if keep is not None:
                mid = scale(sub(add(uniq[0], uniq[len(uniq) // 2]), scale(center, 2)), 0.5)
                if not keep((mid[0] / radii[0], mid[1] / radii[1], mid[2] / radii[2])):
                    continue
            mesh.polygon(uniq, material, [s] * len(uniq) if s else None, group=grp)


def cylinder(mesh, a, b, radius, material, sides=8, skin=None, radius_b=None):
    """A closed cylinder between points a and b (any direction)."""
    axis = norm(sub(b, a))
    helper = (1.0, 0.0, 0.0) if abs(axis[0]) < 0.9 else (0.0, 1.0, 0.0)
    u = norm(cross(axis, helper))
    v = cross(axis, u)
    rb = radius if radius_b is None else radius_b
    s = skin_of(skin) if skin is not None else None

    def ring(c, r):
        return [add(c, add(scale(u, r * math.cos(2 * math.pi * (i + 0.5) / sides)),
                           scale(v, r * math.sin(2 * math.pi * (i + 0.5) / sides))))
                for i in range(sides)]

    ra_, rb_ = ring(a, radius), ring(b, rb)
    for i in range(sides):
        j = (i + 1) % sides
        mesh.polygon([ra_[i], ra_[j], rb_[j], rb_[i]], material, [s] * 4 if s else None)
    mesh.polygon(list(reversed(ra_)), material, [s] * sides if s else None)
    mesh.polygon(rb_, material, [s] * sides if s else None)


def extrude(mesh, outline, z0, z1, material, skin=None):
    """A prism: a convex outline in the XY plane (counter-clockwise seen from +Z) pushed
    from z0 to z1."""
    s = skin_of(skin) if skin is not None else None
    front = [(x, y, z1) for x, y in outline]
    back = [(x, y, z0) for x, y in reversed(outline)]
    n = len(outline)
    mesh.polygon(front, material, [s] * n if s else None)
    mesh.polygon(back, material, [s] * n if s else None)
    for i in range(n):
        j = (i + 1) % n
        x0, y0 = outline[i]
        x1, y1 = outline[j]
        mesh.polygon([(x0, y0, z0), (x1, y1, z0), (x1, y1, z1), (x0, y0, z1)], material,
                     [s] * 4 if s else None)
