"""The shared humanoid: skeleton, body, face, hair and clothes built from a character's
proportions. Every character uses the same bones in the same order; only their rest
positions change with height and build."""

import math

import geometry as g

# (name, parent) in skin joint order; parents come before children.
BONES = [
    ("Hips", None),
    ("Spine", "Hips"),
    ("Chest", "Spine"),
    ("Neck", "Chest"),
    ("Head", "Neck"),
    ("Shoulder.L", "Chest"),
    ("UpperArm.L", "Shoulder.L"),
    ("LowerArm.L", "UpperArm.L"),
    ("Hand.L", "LowerArm.L"),
    ("Shoulder.R", "Chest"),
    ("UpperArm.R", "Shoulder.R"),
    ("LowerArm.R", "UpperArm.R"),
    ("Hand.R", "LowerArm.R"),
    ("UpperLeg.L", "Hips"),
    ("LowerLeg.L", "UpperLeg.L"),
    ("Foot.L", "LowerLeg.L"),
    ("UpperLeg.R", "Hips"),
    ("LowerLeg.R", "UpperLeg.R"),
    ("Foot.R", "LowerLeg.R"),
]
INDEX = {name: i for i, (name, _) in enumerate(BONES)}
PARENT = dict(BONES)

# Joint positions of the reference adult (1.65 m with a head scale of 1), left side; the right
# side mirrors X. Below the neck everything scales with the body, the head with body x head.
_REF = {
    "Hips": (0.0, 0.92, 0.0),
    "Spine": (0.0, 1.02, -0.005),
    "Chest": (0.0, 1.18, -0.01),
    "Neck": (0.0, 1.40, -0.01),
    "Head": (0.0, 1.47, 0.0),
    "Shoulder.L": (0.04, 1.35, -0.01),
    "UpperArm.L": (0.19, 1.335, -0.01),
    "LowerArm.L": (0.225, 1.07, -0.02),
    "Hand.L": (0.25, 0.83, 0.0),
    "UpperLeg.L": (0.092, 0.85, 0.0),
    "LowerLeg.L": (0.094, 0.465, 0.01),
    "Foot.L": (0.096, 0.085, -0.005),
}
_NECK_Y = 1.40
_HEAD_H = 0.25  # Head joint .. top of the skull is 0.20; the neck above its joint adds 0.05


def joints(p):
    """World rest positions of every bone for proportions p (height, head, shoulders)."""
    body = p["height"] / (_NECK_Y + _HEAD_H * p["head"])
    sh = p.get("shoulders", 1.0)
    out = {}
    for name, _ in BONES:
        side = 1.0
        key = name
        if name.endswith(".R"):
            side, key = -1.0, name[:-2] + ".L"
        x, y, z = _REF[key]
        if "Arm" in key or "Hand" in key or "Shoulder" in key:
            x *= sh
        if key == "Head":
            y = _NECK_Y + (y - _NECK_Y) * p["head"]
        out[name] = (side * x * body, y * body, z * body)
    out["_body"] = body
    return out


def local_offsets(J):
    return {n: (J[n] if PARENT[n] is None else g.sub(J[n], J[PARENT[n]])) for n, _ in BONES}


def inverse_binds(J):
    # Every bone rests unrotated, so its bind matrix is a pure translation.
    return [(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -J[n][0], -J[n][1], -J[n][2], 1)
            for n, _ in BONES]


def W(*pairs):
    """Skin weights from bone names: W("Spine", .5, "Chest", .5)."""
    return {INDEX[pairs[i]]: pairs[i + 1] for i in range(0, len(pairs), 2)}


def R(name):
    return {INDEX[name]: 1.0}


def _lerp(a, b, t):
    return tuple(a[k] + (b[k] - a[k]) * t for k in range(3))


class Body:
    """Derived measurements for one character."""

    def __init__(self, p):
        self.p = p
        self.J = joints(p)
        self.s = self.J["_body"]
        self.hs = self.s * p["head"]
        self.w = p.get("build", 1.0)

    def y(self, ref_y):
        return ref_y * self.s

    def head_center(self):
        h = self.J["Head"]
        return (h[0], h[1] + 0.095 * self.hs, h[2] + 0.01 * self.hs)

    def head_radii(self):
        return (0.105 * self.hs, 0.118 * self.hs, 0.108 * self.hs)

    # Torso cross-sections (ref height, half width, half depth, skin), bottom to top.
    def torso_rings(self, grow=0.0, lo=None, hi=None):
        s, w = self.s, self.w
        rows = [
            (0.80, 0.140, 0.095, W("Hips", 1.0)),
            (0.92, 0.150, 0.102, W("Hips", 1.0)),
            (1.02, 0.135, 0.095, W("Hips", 0.4, "Spine", 0.6)),
            (1.10, 0.137, 0.097, W("Spine", 1.0)),
            (1.18, 0.150, 0.104, W("Spine", 0.4, "Chest", 0.6)),
            (1.29, 0.158, 0.106, W("Chest", 1.0)),
            (1.365, 0.118, 0.082, W("Chest", 1.0)),
        ]
        out = []
        for ry, rx, rz, sk in rows:
            if (lo is not None and ry < lo - 1e-9) or (hi is not None and ry > hi + 1e-9):
                continue
            out.append(((0.0, ry * s, -0.005 * s), (rx * w + grow) * s, (rz * w + grow) * s, sk))
        return out

    def arm_rings(self, side, grow=0.0, upto=1.0):
        """Rings from the shoulder (t=0) to the wrist (t=1)."""
        J = self.J
        ua, la, hand = J["UpperArm" + side], J["LowerArm" + side], J["Hand" + side]
        s = self.s
        top = g.add(ua, (-0.01 * s if side == ".L" else 0.01 * s, 0.035 * s, 0.0))
        rows = [
            (0.0, top, 0.052, W("Shoulder" + side, 0.5, "UpperArm" + side, 0.5)),
            (0.12, _lerp(ua, la, 0.05), 0.050, W("UpperArm" + side, 1.0)),
            (0.30, _lerp(ua, la, 0.55), 0.045, W("UpperArm" + side, 1.0)),
            (0.50, la, 0.040, W("UpperArm" + side, 0.5, "LowerArm" + side, 0.5)),
            (0.72, _lerp(la, hand, 0.5), 0.037, W("LowerArm" + side, 1.0)),
            (0.98, g.add(hand, (0, 0.01 * s, 0)), 0.030, W("LowerArm" + side, 0.8,
                                                           "Hand" + side, 0.2)),
        ]
        out = []
        for t, c, r, sk in rows:
            if t > upto + 1e-9:
                break
            rr = (r * (0.85 + 0.15 * self.w) + grow) * s
            out.append((c, rr, rr, sk))
        return out

    def leg_rings(self, side, grow=0.0, upto=1.0):
        J = self.J
        ul, ll, ft = J["UpperLeg" + side], J["LowerLeg" + side], J["Foot" + side]
        s = self.s
        rows = [
            (0.0, g.add(ul, (0, 0.06 * s, 0)), 0.088, W("Hips", 0.3, "UpperLeg" + side, 0.7)),
            (0.15, _lerp(ul, ll, 0.25), 0.080, W("UpperLeg" + side, 1.0)),
            (0.35, _lerp(ul, ll, 0.72), 0.066, W("UpperLeg" + side, 1.0)),
            (0.50, ll, 0.058, W("UpperLeg" + side, 0.5, "LowerLeg" + side, 0.5)),
            (0.70, _lerp(ll, ft, 0.45), 0.055, W("LowerLeg" + side, 1.0)),
            (1.0, g.add(ft, (0, 0.015 * s, 0)), 0.040, W("LowerLeg" + side, 0.8,
                                                         "Foot" + side, 0.2)),
        ]
        out = []
        for t, c, r, sk in rows:
            if t > upto + 1e-9:
                break
            rr = (r * (0.8 + 0.2 * self.w) + grow) * s
            out.append((c, rr, rr * 1.05, sk))
        return out


def mat(name, color):
    return (name, tuple(color))


# -- the body ---------------------------------------------------------------------------------

def build_body(b, colors):
    m = g.Mesh()
    skin = mat("Skin", colors["skin"])
    g.tube(m, b.torso_rings(), skin, sides=10)
    s, hs = b.s, b.hs
    # Neck
    n0, h0 = b.J["Neck"], b.J["Head"]
    g.tube(m, [((0, n0[1] - 0.03 * s, n0[2]), 0.045 * s, 0.045 * s, W("Chest", 0.5, "Neck", 0.5)),
               (n0, 0.043 * s, 0.043 * s, W("Neck", 1.0)),
               ((0, h0[1] + 0.03 * hs, h0[2]), 0.042 * hs, 0.042 * hs, W("Neck", 0.3, "Head", 0.7))],
           skin, sides=8)
    for side in (".L", ".R"):
        # Open at the shoulder and hip: the ends sit inside the torso, and a cap there would
        # poke through a sleeve's open top when the arm swings.
        g.tube(m, b.arm_rings(side), skin, sides=8, cap_bottom=False, cap_top=False)
        g.tube(m, b.leg_rings(side), skin, sides=8, cap_bottom=False, cap_top=False)
        hand = b.J["Hand" + side]
        sx = 1 if side == ".L" else -1
        g.ellipsoid(m, g.add(hand, (0.004 * sx * s, -0.045 * s, 0.005 * s)),
                    (0.028 * s, 0.055 * s, 0.042 * s), skin, R("Hand" + side), seg=8, rings=4)
        g.ellipsoid(m, g.add(hand, (-0.004 * sx * s, -0.035 * s, 0.04 * s)),
                    (0.014 * s, 0.028 * s, 0.014 * s), skin, R("Hand" + side), seg=6, rings=3)
    build_head(m, b, colors)
    return m


def _surface_z(c, r, dx, dy):
    k = 1.0 - (dx / r[0]) ** 2 - (dy / r[1]) ** 2
    return c[2] + r[2] * math.sqrt(max(k, 0.0))


def build_head(m, b, colors):
    c, r = b.head_center(), b.head_radii()
    hs = b.hs
    skin = mat("Skin", colors["skin"])
    head = R("Head")
    g.ellipsoid(m, c, r, skin, head, seg=12, rings=8)
    # Ears and a small nose
    for sx in (1, -1):
        g.ellipsoid(m, (c[0] + sx * r[0] * 0.97, c[1] - 0.005 * hs, c[2] - 0.005 * hs),
                    (0.018 * hs, 0.03 * hs, 0.022 * hs), skin, head, seg=6, rings=3)
    nz = _surface_z(c, r, 0, -0.02 * hs)
    g.ellipsoid(m, (c[0], c[1] - 0.02 * hs, nz), (0.016 * hs, 0.018 * hs, 0.016 * hs), skin,
                head, seg=6, rings=3)
    # Big friendly eyes: a white, a dark iris and a glint, a little in front of the face so
    # they read at phone size.
    white = mat("EyeWhite", (0.97, 0.97, 0.97))
    iris = mat("Eye", colors.get("eyes", (0.22, 0.15, 0.10)))
    glint = mat("EyeWhite", (0.97, 0.97, 0.97))
    brow = mat("Brow", colors.get("brows", colors.get("hair", (0.2, 0.15, 0.1))))
    for sx in (1, -1):
        ex, ey = sx * 0.040 * hs, 0.018 * hs
        ez = _surface_z(c, r, ex, ey)
        g.ellipsoid(m, (c[0] + ex, c[1] + ey, ez - 0.004 * hs),
                    (0.021 * hs, 0.026 * hs, 0.008 * hs), white, head, seg=10, rings=4)
        g.ellipsoid(m, (c[0] + ex * 0.97, c[1] + ey - 0.003 * hs, ez + 0.002 * hs),
                    (0.013 * hs, 0.017 * hs, 0.006 * hs), iris, head, seg=8, rings=4)
        g.ellipsoid(m, (c[0] + ex * 0.92 + 0.004 * hs, c[1] + ey + 0.004 * hs, ez + 0.006 * hs),
                    (0.004 * hs, 0.004 * hs, 0.003 * hs), glint, head, seg=6, rings=3)
        # Brow: a slanted bar above the eye
        bx, by = sx * 0.042 * hs, 0.058 * hs
        bz = _surface_z(c, r, bx, by)
        pts = []
        for k, (dx, dy) in enumerate([(-0.022, -0.002), (0.022, 0.004), (0.022, 0.011),
                                      (-0.022, 0.006)]):
            x = bx + sx * dx * hs
            y = by + dy * hs
            pts.append((c[0] + x, c[1] + y, _surface_z(c, r, x, y) + 0.003 * hs))
        if sx < 0:
            pts.reverse()
        m.polygon(pts, brow, [head] * 4)
        del bz
        # Rosy cheeks
        cx_, cy_ = sx * 0.062 * hs, -0.028 * hs
        g.ellipsoid(m, (c[0] + cx_, c[1] + cy_, _surface_z(c, r, cx_, cy_) - 0.002 * hs),
                    (0.015 * hs, 0.010 * hs, 0.004 * hs),
                    mat("Cheek", colors.get("cheeks", (0.93, 0.55, 0.52))), head, seg=8, rings=3)
    # Smile: a thin curved band under the nose
    mouth = mat("Mouth", colors.get("mouth", (0.62, 0.16, 0.18)))
    n = 6
    for i in range(n):
        a0, a1 = -1 + 2 * i / n, -1 + 2 * (i + 1) / n
        quad = []
        for a, dy in ((a0, 0.0), (a1, 0.0), (a1, 0.007), (a0, 0.007)):
            x = a * 0.028 * hs
            y = -0.055 * hs + 0.012 * hs * a * a + dy * hs * (1 - 0.4 * a * a)
            quad.append((c[0] + x, c[1] + y, _surface_z(c, r, x, y) + 0.002 * hs))
        m.polygon(quad, mouth, [head] * 4)


# -- Weight shape: a rounder belly and waist -----------------------------------------------

_TORSO_BONES = {INDEX["Hips"], INDEX["Spine"], INDEX["Chest"]}


def weight_deltas(b, mesh, amount=0.42):
    lo, hi = b.y(0.78), b.y(1.36)
    mid = b.y(1.04)
    out = []
    for p, jw in zip(mesh.pos, mesh.joints):
        if jw[0] not in _TORSO_BONES or not (lo < p[1] < hi):
            out.append((0.0, 0.0, 0.0))
            continue
        t = (p[1] - mid) / ((hi - lo) / 2)
        k = amount * max(0.0, math.cos(t * math.pi / 2)) ** 1.5
        dz = p[2] + 0.005 * b.s
        front = 1.9 if dz > 0 else 0.5  # the belly goes forward more than the back
        out.append((round(p[0] * k * 0.6, 4) + 0.0, 0.0, round(dz * k * front, 4) + 0.0))
    return out


# -- hair -------------------------------------------------------------------------------------

def build_hair(b, style, color):
    m = g.Mesh()
    hm = mat("Hair", color)
    c, r = b.head_center(), b.head_radii()
    hs = b.hs
    head = R("Head")
    cap = (r[0] * 1.09, r[1] * 1.08, r[2] * 1.09)
    capc = (c[0], c[1] + 0.006 * hs, c[2] - 0.004 * hs)

    def not_face(n):
        # Leave the face open: skip the front below the hairline.
        return not (n[2] > 0.35 and n[1] < 0.45)

    if style in ("Short", "Ponytail", "Bun", "Spiky"):
        g.ellipsoid(m, capc, cap, hm, head, seg=12, rings=8, lat_range=(0.40, 1.0), keep=not_face)
        # The back of the head, down to the nape
        g.ellipsoid(m, capc, cap, hm, head, seg=12, rings=8, lat_range=(0.22, 0.42),
                    keep=lambda n: n[2] < -0.25)
        # Fringe
        g.ellipsoid(m, (c[0] - 0.015 * hs, c[1] + 0.092 * hs, c[2] + r[2] * 0.56),
                    (0.075 * hs, 0.026 * hs, 0.032 * hs), hm, head, seg=8, rings=4)
    if style == "Bob":
        g.ellipsoid(m, capc, (cap[0] * 1.05, cap[1] * 1.02, cap[2] * 1.04), hm, head, seg=14,
                    rings=10, lat_range=(0.14, 1.0),
                    keep=lambda n: not (n[2] > 0.42 and n[1] < 0.45))
        g.ellipsoid(m, capc, cap, hm, head, seg=12, rings=8, lat_range=(0.55, 1.0))
        g.ellipsoid(m, (c[0], c[1] + 0.092 * hs, c[2] + r[2] * 0.56),
                    (0.09 * hs, 0.028 * hs, 0.036 * hs), hm, head, seg=8, rings=4)
    if style == "Ponytail":
        g.ellipsoid(m, (c[0], c[1] + 0.02 * hs, c[2] - r[2] * 1.08),
                    (0.03 * hs, 0.03 * hs, 0.03 * hs), mat("HairTie", (0.9, 0.3, 0.45)), head,
                    seg=6, rings=3)
        g.ellipsoid(m, (c[0], c[1] - 0.06 * hs, c[2] - r[2] * 1.18),
                    (0.04 * hs, 0.09 * hs, 0.04 * hs), hm, head, seg=8, rings=5)
    if style == "Bun":
        g.ellipsoid(m, (c[0], c[1] + r[1] * 0.95, c[2] - r[2] * 0.45),
                    (0.055 * hs, 0.05 * hs, 0.055 * hs), hm, head, seg=10, rings=5)
    if style == "Spiky":
        for i, (ax, az) in enumerate([(0, 0.3), (0.5, 0.1), (-0.5, 0.1), (0.3, -0.4),
                                      (-0.3, -0.4), (0, -0.1)]):
            base = (c[0] + ax * r[0] * 0.8, c[1] + r[1] * 0.8, c[2] + az * r[2])
            tip = (base[0] + ax * 0.05 * hs, base[1] + 0.07 * hs, base[2] + az * 0.06 * hs)
            g.cylinder(m, base, tip, 0.035 * hs, hm, sides=5, skin=head, radius_b=0.004 * hs)
    if style == "Curly":
        g.ellipsoid(m, capc, cap, hm, head, seg=12, rings=8, lat_range=(0.30, 1.0), keep=not_face)
        for i in range(14):
            a = 2 * math.pi * i / 14
            lat = 0.55 if i % 2 else 0.25
            n = (math.sin(a) * math.cos(lat), math.sin(lat), math.cos(a) * math.cos(lat))
            if n[2] > 0.6 and n[1] < 0.5:
                continue
            p = (capc[0] + n[0] * cap[0], capc[1] + n[1] * cap[1], capc[2] + n[2] * cap[2])
            g.ellipsoid(m, p, (0.035 * hs, 0.035 * hs, 0.035 * hs), hm, head, seg=6, rings=3)
    return m


# -- clothes ----------------------------------------------------------------------------------

def _band(rings, y_lo, y_hi):
    return [rg for rg in rings if y_lo - 1e-9 <= rg[0][1] <= y_hi + 1e-9]


def build_shirt(b, style, color, trim):
    m = g.Mesh()
    cm, tm = mat("Shirt." + style, color), mat("Shirt." + style + ".Trim", trim)
    s = b.s
    grow = 0.010 if style != "Sweater" else 0.016
    torso = b.torso_rings(grow=grow, lo=0.90)
    g.tube(m, torso, cm, sides=10, cap_bottom=False, cap_top=False)
    # Shoulder yoke up to the collar
    top = torso[-1]
    nc = (0.0, b.J["Neck"][1] - 0.01 * s, top[0][2])
    g.tube(m, [top, (nc, 0.058 * s, 0.055 * s, W("Chest", 0.7, "Neck", 0.3))], cm, sides=10,
           cap_bottom=False, cap_top=False)
    if style == "Shirt":
        g.tube(m, [((0, nc[1] - 0.005 * s, nc[2]), 0.06 * s, 0.057 * s, W("Chest", 1.0)),
                   ((0, nc[1] + 0.03 * s, nc[2]), 0.052 * s, 0.05 * s, W("Neck", 1.0))],
               tm, sides=10, cap_bottom=False, cap_top=False)
        # Buttons down the front
        for k in range(4):
            y = b.y(1.30 - k * 0.09)
            g.ellipsoid(m, (0, y, b.y(0.108) * b.w + 0.011 * s + 0.004 * s),
                        (0.008 * s, 0.008 * s, 0.004 * s), tm, W("Chest", 1.0) if k < 2
                        else W("Spine", 1.0), seg=6, rings=2)
    if style == "Sweater":
        # A stripe across the chest
        stripe = b.torso_rings(grow=grow + 0.002, lo=1.10, hi=1.29)
        g.tube(m, [stripe[0], stripe[1]], tm, sides=10, cap_bottom=False, cap_top=False)
        g.tube(m, [((0, nc[1] - 0.01 * s, nc[2]), 0.062 * s, 0.06 * s, W("Chest", 1.0)),
                   ((0, nc[1] + 0.015 * s, nc[2]), 0.05 * s, 0.049 * s, W("Neck", 1.0))],
               tm, sides=10, cap_bottom=False, cap_top=False)
    upto = 0.32 if style == "TShirt" else 1.0
    for side in (".L", ".R"):
        rings = b.arm_rings(side, grow=grow + (0.006 if style == "TShirt" else 0.0), upto=upto)
        if style != "TShirt":
            end = rings[-1]
            rings[-1] = (g.add(end[0], (0, 0.02 * s, 0)), end[1], end[2], end[3])
        # Closed at the shoulder (covers the body's arm there), open at the cuff.
        g.tube(m, rings, cm, sides=8, cap_bottom=True, cap_top=False)
        end = rings[-1]
        cuff = (end[0], end[1] + 0.004 * s, end[2] + 0.004 * s, end[3])
        cuff_lo = (g.add(end[0], (0, -0.02 * s, 0)), cuff[1], cuff[2], end[3])
        g.tube(m, [cuff_lo, cuff], tm if style != "TShirt" else cm, sides=8, cap_bottom=False,
               cap_top=False)
    return m


def build_pants(b, style, color):
    m = g.Mesh()
    pm = mat("Pants." + style, color)
    belt = mat("Belt", (0.25, 0.18, 0.12))
    s = b.s
    if style == "Skirt":
        top = b.torso_rings(grow=0.014, lo=0.92, hi=1.02)
        hem_y = b.y(0.56)
        rx, rz = 0.24 * s * b.w, 0.19 * s * b.w
        sides = 12
        g.tube(m, top, pm, sides=sides, cap_bottom=False, cap_top=False)
        # The hem follows the legs: each side leans on its upper leg.
        hem = g.ring_points((0, hem_y, 0.0), rx, rz, sides)
        mid = g.ring_points((0, b.y(0.74), 0.0), (rx + top[0][1]) / 2, (rz + top[0][2]) / 2,
                            sides)
        upper = g.ring_points(top[0][0], top[0][1], top[0][2], sides)

        def leg_skin(p, k):
            side = "UpperLeg.L" if p[0] >= 0 else "UpperLeg.R"
            f = k * min(1.0, abs(p[0]) / (rx * 0.6))
            return {INDEX["Hips"]: 1.0 - f, INDEX[side]: f} if f > 0 else {INDEX["Hips"]: 1.0}

        for lo_ring, hi_ring, klo, khi in ((hem, mid, 0.6, 0.25), (mid, upper, 0.25, 0.0)):
            for i in range(sides):
                j = (i + 1) % sides
                pts = [lo_ring[i], lo_ring[j], hi_ring[j], hi_ring[i]]
                m.polygon(pts, pm, [leg_skin(pts[0], klo), leg_skin(pts[1], klo),
                                    leg_skin(pts[2], khi), leg_skin(pts[3], khi)])
        # Inside of the skirt, seen from below
        for lo_ring, hi_ring in ((hem, mid),):
            for i in range(sides):
                j = (i + 1) % sides
                pts = [lo_ring[j], lo_ring[i], hi_ring[i], hi_ring[j]]
                m.polygon(pts, pm, [leg_skin(pts[0], 0.6), leg_skin(pts[1], 0.6),
                                    leg_skin(pts[2], 0.25), leg_skin(pts[3], 0.25)])
    else:
        pelvis = b.torso_rings(grow=0.012, hi=1.02)
        g.tube(m, pelvis, pm, sides=10, cap_bottom=True, cap_top=False)
        upto = 0.42 if style == "Shorts" else 1.0
        for side in (".L", ".R"):
            rings = b.leg_rings(side, grow=0.010 if style != "Shorts" else 0.016, upto=upto)
            g.tube(m, rings, pm, sides=8, cap_bottom=True, cap_top=False)
    bt = b.torso_rings(grow=0.018, lo=0.92, hi=0.92)[0]
    g.tube(m, [(g.add(bt[0], (0, -0.012 * s, 0)), bt[1], bt[2], bt[3]),
               (g.add(bt[0], (0, 0.012 * s, 0)), bt[1], bt[2], bt[3])], belt, sides=10,
           cap_bottom=False, cap_top=False)
    return m


def build_shoes(b, style, color, sole):
    m = g.Mesh()
    um, sm = mat("Shoes." + style, color), mat("Shoes." + style + ".Sole", sole)
    s = b.s
    for side in (".L", ".R"):
        f = b.J["Foot" + side]
        sk = R("Foot" + side)
        x = f[0]
        length, width = 0.245 * s, 0.095 * s
        back, front = f[2] - 0.06 * s, f[2] - 0.06 * s + length
        cz = (back + front) / 2
        g.box(m, (x, 0.012 * s, cz), (width, 0.024 * s, length), sm, sk)
        h = 0.075 if style != "Boots" else 0.17
        g.box(m, (x, 0.024 * s + h * s / 2, cz - 0.035 * s), (width * 0.94, h * s, length * 0.7),
              um, sk, top_scale=(0.8, 0.7), shift_top=(0, -0.01 * s))
        g.box(m, (x, 0.024 * s + 0.025 * s, front - 0.05 * s), (width * 0.9, 0.05 * s, 0.1 * s),
              um if style != "Sneakers" else sm, sk, top_scale=(0.85, 0.6), shift_top=(0, -0.02 * s))
        if style == "Sneakers":
            # Laces stripe
            g.box(m, (x, 0.024 * s + 0.062 * s, cz + 0.01 * s), (width * 0.35, 0.012 * s, 0.07 * s),
                  sm, sk)
    return m


# -- accessories ------------------------------------------------------------------------------

def build_accessory(b, style, color):
    m = g.Mesh()
    c, r = b.head_center(), b.head_radii()
    hs = b.hs
    head = R("Head")
    am = mat("Accessory." + style, color)
    if style == "Glasses":
        t = 0.005 * hs
        for sx in (1, -1):
            ex, ey = sx * 0.040 * hs, 0.016 * hs
            ez = _surface_z(c, r, ex, ey) + 0.012 * hs
            cx, cy = c[0] + ex, c[1] + ey
            w, h = 0.026 * hs, 0.022 * hs
            for dx, dy, sw, sh in ((0, h, w * 2 + t, t), (0, -h, w * 2 + t, t),
                                   (w, 0, t, h * 2 + t), (-w, 0, t, h * 2 + t)):
                g.box(m, (cx + dx, cy + dy, ez), (sw, sh, t), am, head)
            # Temple arm back to the ear
            ax = c[0] + sx * (0.040 * hs + w)
            g.box(m, (ax + sx * 0.02 * hs, cy + h * 0.6, (ez + c[2]) / 2),
                  (t, t, ez - c[2]), am, head)
        g.box(m, (c[0], c[1] + 0.02 * hs, _surface_z(c, r, 0, 0.02 * hs) + 0.01 * hs),
              (0.03 * hs, t, t), am, head)
    elif style == "Cap":
        capc = (c[0], c[1] + 0.01 * hs, c[2] - 0.004 * hs)
        g.ellipsoid(m, capc, (r[0] * 1.13, r[1] * 1.12, r[2] * 1.13), am, head, seg=12, rings=8,
                    lat_range=(0.55, 1.0))
        g.ellipsoid(m, (capc[0], capc[1] + r[1] * 1.12, capc[2]), (0.012 * hs,) * 3,
                    am, head, seg=6, rings=3)
        y = capc[1] + r[1] * 1.12 * math.sin(math.pi * 0.05)
        g.box(m, (c[0], y, c[2] + r[2] * 1.1), (0.15 * hs, 0.01 * hs, 0.09 * hs),
              mat("Accessory.Cap.Visor", [k * 0.7 for k in color]), head, top_scale=(0.9, 0.9))
        g.box(m, (c[0], y + 0.04 * hs, c[2] + r[2] * 1.08), (0.05 * hs, 0.035 * hs, 0.006 * hs),
              mat("Accessory.Cap.Badge", (0.98, 0.82, 0.25)), head)
    elif style == "Apron":
        # A bib apron in front of the shirt, following the chest and hips.
        s = b.s
        front = lambda ry: b.torso_rings(grow=0.024, lo=ry, hi=ry)[0]
        rows = [(0.80, W("Hips", 1.0)), (0.92, W("Hips", 1.0)), (1.02, W("Hips", 0.4, "Spine", 0.6)),
                (1.10, W("Spine", 1.0)), (1.18, W("Spine", 0.4, "Chest", 0.6)), (1.29, W("Chest", 1.0))]
        pts = []
        for ry, sk in rows:
            (cx, cy, cz), rx, rz, _ = front(ry)
            half = 0.55 if ry < 1.1 else 0.42
            pts.append([(cx + rx * math.sin(a), cy, cz + rz * math.cos(a)) for a in
                        (-half, -half / 2, 0, half / 2, half)] + [sk])
        for i in range(len(pts) - 1):
            lo, hi = pts[i], pts[i + 1]
            for k in range(4):
                q = [lo[k], lo[k + 1], hi[k + 1], hi[k]]
                m.polygon(q, am, [lo[5], lo[5], hi[5], hi[5]])
        del s
    return m
