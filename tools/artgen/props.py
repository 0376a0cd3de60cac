"""Props: low-poly furniture, vehicles, tools and scenery with flat colours. Each part that a
scene may move or swap is its own node with its pivot at the node's origin."""

import math

import geometry as g
import glb


class Prop:
    def __init__(self, palette):
        self.gl = glb.Gltf()
        self.pal = palette
        self.names = []

    def m(self, key):
        return (key, tuple(self.pal[key]))

    def part(self, name, mesh, parent=None, at=None, rotation=None):
        mi = self.gl.mesh(name, mesh.finish())
        self.names.append(name)
        return self.gl.node(name, parent=parent, translation=at, rotation=rotation, mesh=mi)

    def empty(self, name, parent=None, at=None):
        return self.gl.node(name, parent=parent, translation=at)


def _legs(mesh, mat, w, d, h, t, inset=0.04):
    for sx in (-1, 1):
        for sz in (-1, 1):
            g.box(mesh, (sx * (w / 2 - inset - t / 2), h / 2, sz * (d / 2 - inset - t / 2)),
                  (t, h, t), mat)


def _wheel(p, radius, width, tyre="tyre", rim="rim", spokes=6):
    m = g.Mesh()
    g.cylinder(m, (-width / 2, 0, 0), (width / 2, 0, 0), radius, p.m(tyre), sides=14)
    g.cylinder(m, (-width / 2 - 0.004, 0, 0), (width / 2 + 0.004, 0, 0), radius * 0.72, p.m(rim),
               sides=14)
    g.cylinder(m, (-width / 2 - 0.01, 0, 0), (width / 2 + 0.01, 0, 0), radius * 0.15, p.m("dark"),
               sides=8)
    for i in range(spokes):
        a = math.pi * i / spokes
        g.cylinder(m, (0, math.sin(a) * radius * 0.7, math.cos(a) * radius * 0.7),
                   (0, -math.sin(a) * radius * 0.7, -math.cos(a) * radius * 0.7),
                   radius * 0.035, p.m("dark"), sides=4)
    return m


# -- home -------------------------------------------------------------------------------------

def bed(p, s):
    w, l, top = s["width"], s["length"], s["top"]
    frame = g.Mesh()
    _legs(frame, p.m("wood_dark"), w, l, 0.25, 0.07, 0.0)
    g.box(frame, (0, 0.29, 0), (w, 0.12, l), p.m("wood"))
    g.box(frame, (0, 0.55, -l / 2 + 0.04), (w + 0.04, 1.0, 0.08), p.m("wood"))
    g.box(frame, (0, 0.3, l / 2 - 0.03), (w + 0.04, 0.36, 0.06), p.m("wood"))
    p.part("Frame", frame)
    mat = g.Mesh()
    g.box(mat, (0, (0.35 + top) / 2, 0), (w - 0.06, top - 0.35, l - 0.14), p.m("mattress"))
    p.part("Mattress", mat)
    pil = g.Mesh()
    g.box(pil, (0, top + 0.06, -l / 2 + 0.3), (w * 0.7, 0.12, 0.36), p.m("pillow"),
          top_scale=(0.9, 0.8))
    p.part("Pillow", pil)
    bl = g.Mesh()
    g.box(bl, (0, top + 0.02, 0.2), (w - 0.02, 0.05, l * 0.62), p.m("blanket"))
    g.box(bl, (0, top - 0.08, 0.2), (w + 0.01, 0.2, l * 0.62), p.m("blanket"))
    g.box(bl, (0, top + 0.05, 0.2 - l * 0.31 + 0.08), (w - 0.01, 0.03, 0.16), p.m("white"))
    p.part("Blanket", bl)


def sink(p, s):
    cab = g.Mesh()
    g.box(cab, (0, 0.4, 0), (0.6, 0.8, 0.45), p.m("white"))
    g.box(cab, (0, 0.4, 0.226), (0.5, 0.65, 0.01), p.m("cream"))
    g.box(cab, (0.18, 0.5, 0.235), (0.02, 0.12, 0.02), p.m("metal"))
    p.part("Cabinet", cab)
    basin = g.Mesh()
    g.box(basin, (0, 0.84, 0), (0.62, 0.08, 0.48), p.m("ceramic"))
    g.box(basin, (0, 0.875, 0.02), (0.44, 0.01, 0.3), p.m("mirror"))
    p.part("Basin", basin)
    tap = g.Mesh()
    g.cylinder(tap, (0, 0.88, -0.18), (0, 1.0, -0.18), 0.018, p.m("metal"), sides=8)
    g.cylinder(tap, (0, 0.99, -0.18), (0, 0.99, -0.06), 0.014, p.m("metal"), sides=8)
    g.box(tap, (0.07, 0.92, -0.18), (0.05, 0.03, 0.03), p.m("metal"))
    p.part("Tap", tap)
    mir = g.Mesh()
    g.box(mir, (0, 1.5, -0.23), (0.56, 0.7, 0.03), p.m("wood_light"))
    g.box(mir, (0, 1.5, -0.213), (0.48, 0.62, 0.01), p.m("mirror"))
    p.part("Mirror", mir)


def toothbrush(p, s):
    # Held at the origin (the grip); the head points along +Y.
    h = g.Mesh()
    g.box(h, (0, 0.07, 0), (0.014, 0.17, 0.01), p.m("tooth_handle"), top_scale=(0.7, 0.8))
    p.part("Handle", h)
    b = g.Mesh()
    g.box(b, (0, 0.14, 0.011), (0.011, 0.026, 0.012), p.m("bristle"))
    p.part("Bristles", b)


def wardrobe(p, s):
    body = g.Mesh()
    g.box(body, (0, 1.0, 0), (1.2, 2.0, 0.6), p.m("wood"))
    g.box(body, (0, 2.03, 0), (1.26, 0.06, 0.64), p.m("wood_dark"))
    g.box(body, (0, 0.04, 0), (1.22, 0.08, 0.62), p.m("wood_dark"))
    p.part("Body", body)
    for side, sx in (("L", 1), ("R", -1)):
        d = g.Mesh()
        # Pivot at the hinge (the outer edge); the leaf reaches toward the middle.
        g.box(d, (-sx * 0.29, 0, 0.015), (0.58, 1.86, 0.03), p.m("wood_light"))
        g.box(d, (-sx * 0.52, 0.05, 0.04), (0.03, 0.2, 0.03), p.m("brass"))
        p.part("Door." + side, d, at=(sx * 0.59, 1.02, 0.3))


def table(p, s):
    w, d, h = s["width"], s["depth"], s["height"]
    m = g.Mesh()
    g.box(m, (0, h - 0.025, 0), (w, 0.05, d), p.m("wood"))
    p.part("Top", m)
    l = g.Mesh()
    _legs(l, p.m("wood_dark"), w, d, h - 0.05, 0.06)
    p.part("Legs", l)


def chair(p, s):
    seat, w = s["seat"], s["width"]
    m = g.Mesh()
    g.box(m, (0, seat - 0.025, 0), (w, 0.05, w), p.m("wood"))
    p.part("Seat", m)
    b = g.Mesh()
    g.box(b, (0, seat + 0.3, -w / 2 + 0.025), (w, 0.34, 0.04), p.m("wood"))
    for sx in (-1, 1):
        g.box(b, (sx * (w / 2 - 0.03), seat + 0.15, -w / 2 + 0.025), (0.04, 0.3, 0.04),
              p.m("wood_dark"))
    p.part("Back", b)
    l = g.Mesh()
    _legs(l, p.m("wood_dark"), w, w, seat - 0.05, 0.04, 0.01)
    p.part("Legs", l)


def plate(p, s):
    m = g.Mesh()
    g.cylinder(m, (0, 0, 0), (0, 0.012, 0), 0.1, p.m("ceramic"), sides=16, radius_b=0.13)
    g.cylinder(m, (0, 0.012, 0), (0, 0.016, 0), 0.095, p.m("white"), sides=16)
    p.part("Plate", m)
    f = g.Mesh()
    g.ellipsoid(f, (0.02, 0.03, 0.01), (0.06, 0.03, 0.05), p.m("food"), seg=8, rings=4,
                smooth=False)
    g.ellipsoid(f, (-0.05, 0.025, -0.03), (0.03, 0.02, 0.03), p.m("food_green"), seg=6, rings=3,
                smooth=False)
    p.part("Food", f)


def school_desk(p, s):
    w, d, h = s["width"], s["depth"], s["height"]
    m = g.Mesh()
    g.box(m, (0, h - 0.02, 0), (w, 0.04, d), p.m("wood_light"))
    p.part("Top", m)
    f = g.Mesh()
    for sx in (-1, 1):
        g.box(f, (sx * (w / 2 - 0.04), (h - 0.04) / 2, 0), (0.04, h - 0.04, d - 0.06), p.m("metal"))
    g.box(f, (0, h - 0.16, -0.02), (w - 0.12, 0.02, d - 0.12), p.m("grey"))
    p.part("Frame", f)


def computer(p, s):
    mon = g.Mesh()
    g.box(mon, (0, 0.02, -0.05), (0.22, 0.02, 0.16), p.m("dark"))
    g.box(mon, (0, 0.14, -0.07), (0.05, 0.22, 0.03), p.m("dark"))
    g.box(mon, (0, 0.36, -0.05), (0.56, 0.36, 0.04), p.m("dark"))
    p.part("Monitor", mon)
    scr = g.Mesh()
    # Its own mesh so the screen can show a picture.
    g.box(scr, (0, 0.37, -0.028), (0.5, 0.3, 0.002), p.m("screen"))
    p.part("Screen", scr)
    kb = g.Mesh()
    g.box(kb, (0, 0.012, 0.2), (0.44, 0.024, 0.15), p.m("plastic"), top_scale=(1.0, 0.92))
    for r in range(3):
        g.box(kb, (0, 0.026, 0.16 + r * 0.04), (0.38, 0.006, 0.028), p.m("grey"))
    p.part("Keyboard", kb)
    ms = g.Mesh()
    g.ellipsoid(ms, (0.3, 0.014, 0.2), (0.03, 0.016, 0.05), p.m("plastic"), seg=8, rings=4)
    p.part("Mouse", ms)


def board(p, s):
    b = g.Mesh()
    g.box(b, (0, 1.5, 0), (2.4, 1.2, 0.02), p.m("board"))
    p.part("Board", b)
    f = g.Mesh()
    for y in (0.88, 2.12):
        g.box(f, (0, y, 0.005), (2.5, 0.05, 0.05), p.m("wood"))
    for x in (-1.23, 1.23):
        g.box(f, (x, 1.5, 0.005), (0.05, 1.29, 0.05), p.m("wood"))
    g.box(f, (0, 0.87, 0.05), (2.3, 0.03, 0.08), p.m("wood_dark"))
    g.box(f, (0.6, 0.895, 0.05), (0.08, 0.02, 0.02), p.m("chalk"))
    p.part("Frame", f)


def ceiling_fan(p, s):
    # The origin is the ceiling point; the blades turn about Y at their node.
    m = g.Mesh()
    g.cylinder(m, (0, 0, 0), (0, -0.04, 0), 0.08, p.m("fan"), sides=10)
    g.cylinder(m, (0, -0.04, 0), (0, -0.35, 0), 0.015, p.m("metal"), sides=6)
    p.part("Mount", m)
    b = g.Mesh()
    g.cylinder(b, (0, 0.05, 0), (0, -0.06, 0), 0.11, p.m("fan"), sides=12, radius_b=0.08)
    for i in range(4):
        a = 90 * i
        pts = [g.rot_y(q, a) for q in ((0.08, -0.01, -0.05), (0.7, -0.01, -0.08),
                                       (0.7, -0.01, 0.08), (0.08, -0.01, 0.05))]
        b.polygon(list(reversed(pts)), p.m("blade"))
        b.polygon(pts, p.m("blade"))
    p.part("Blades", b, at=(0, -0.4, 0))


def litter(p, s):
    # Three kinds, each its own mesh at the origin, lying on the ground.
    c = g.Mesh()
    g.cylinder(c, (-0.06, 0.033, 0), (0.06, 0.033, 0), 0.033, p.m("can"), sides=10)
    g.cylinder(c, (0.06, 0.033, 0), (0.064, 0.033, 0), 0.028, p.m("metal"), sides=10)
    p.part("Can", c)
    pp = g.Mesh()
    g.ellipsoid(pp, (0, 0.045, 0), (0.06, 0.045, 0.055), p.m("paper"), seg=7, rings=4,
                smooth=False)
    p.part("Paper", pp)
    bt = g.Mesh()
    g.cylinder(bt, (-0.1, 0.035, 0), (0.06, 0.035, 0), 0.035, p.m("bottle"), sides=10)
    g.cylinder(bt, (0.06, 0.035, 0), (0.11, 0.035, 0), 0.035, p.m("bottle"), sides=10,
               radius_b=0.014)
    g.cylinder(bt, (0.11, 0.035, 0), (0.13, 0.035, 0), 0.016, p.m("white"), sides=8)
    p.part("Bottle", bt)


def broom(p, s):
    # The origin is where the right hand holds it; the head rests on the ground 1.1 m below.
    h = g.Mesh()
    g.cylinder(h, (0, 0.3, 0), (0, -1.0, 0), 0.016, p.m("broom_handle"), sides=8)
    p.part("Handle", h)
    hd = g.Mesh()
    g.box(hd, (0, -1.02, 0), (0.3, 0.05, 0.06), p.m("wood"))
    g.box(hd, (0, -1.09, 0), (0.32, 0.1, 0.05), p.m("straw"), top_scale=(0.9, 0.9))
    p.part("Head", hd)


def door(p, s):
    w, h, t = s["width"], s["height"], s["thickness"]
    f = g.Mesh()
    g.box(f, (-w / 2 - 0.04, h / 2, 0), (0.08, h + 0.08, t + 0.08), p.m("white"))
    g.box(f, (w / 2 + 0.04, h / 2, 0), (0.08, h + 0.08, t + 0.08), p.m("white"))
    g.box(f, (0, h + 0.04, 0), (w + 0.16, 0.08, t + 0.08), p.m("white"))
    p.part("Frame", f)
    leaf = g.Mesh()
    # Pivot on the hinge at the leaf's left edge (seen from the front, +Z).
    g.box(leaf, (w / 2, h / 2, 0), (w - 0.01, h - 0.01, t), p.m("door"))
    for y in (0.55, 1.45):
        g.box(leaf, (w / 2, y, t / 2 + 0.004), (w * 0.7, 0.6, 0.008), p.m("wood_light"))
    li = p.part("Leaf", leaf, at=(-w / 2, 0, 0))
    hn = g.Mesh()
    for z in (1, -1):
        g.cylinder(hn, (0, 0, z * (t / 2)), (0, 0, z * (t / 2 + 0.05)), 0.012, p.m("brass"),
                   sides=6)
        g.ellipsoid(hn, (0, 0, z * (t / 2 + 0.055)), (0.025, 0.025, 0.015), p.m("brass"),
                    seg=8, rings=3)
    p.part("Handle", hn, parent=li, at=(w - 0.08, 1.0, 0))
    # Two ways to open, for the door animator's "TypeOpen": Open swings the leaf out toward the
    # front (+Z), OpenReverse toward the back; each has its Close.
    times = [0.0, 0.25, 0.5, 0.75, 1.0]

    def q(deg):
        a = math.radians(deg) / 2
        return (0.0, round(math.sin(a), 6) + 0.0, 0.0, round(math.cos(a), 6))

    ease = [0, 0.16, 0.5, 0.84, 1.0]
    for name, sign in (("", -1), ("Reverse", 1)):
        p.gl.animation("Open" + name, [(li, "rotation", times, [q(sign * 90 * e) for e in ease])],
                       {"loop": False})
        p.gl.animation("Close" + name,
                       [(li, "rotation", times, [q(sign * 90 * (1 - e)) for e in ease])],
                       {"loop": False})


def bus(p, s):
    L, W, H = s["length"], s["width"], s["height"]
    body = g.Mesh()
    y0 = 0.45
    g.box(body, (0, y0 + (H - y0) / 2, 0), (W, H - y0, L), p.m("bus"))
    g.box(body, (0, H + 0.03, 0), (W - 0.2, 0.06, L - 0.4), p.m("white"))
    g.box(body, (0, y0 + 0.25, 0), (W + 0.02, 0.12, L + 0.02), p.m("bus_trim"))
    g.box(body, (0, y0 + 0.1, L / 2 + 0.05), (W, 0.2, 0.12), p.m("bus_trim"))
    g.box(body, (0, y0 + 0.1, -L / 2 - 0.05), (W, 0.2, 0.12), p.m("bus_trim"))
    for sx in (-1, 1):
        for z in (L / 2 - 1.3, -L / 2 + 1.6):
            g.box(body, (sx * (W / 2 + 0.005), 0.62, z), (0.02, 0.5, 1.2), p.m("bus_trim"))
    p.part("Body", body)
    win = g.Mesh()
    wy = y0 + (H - y0) * 0.68
    wh = (H - y0) * 0.36
    for sx in (-1, 1):
        n = 6
        for i in range(n):
            z = -L / 2 + 0.7 + i * (L - 2.2) / (n - 1)
            g.box(win, (sx * (W / 2 + 0.012), wy, z), (0.02, wh, (L - 2.2) / n * 0.82), p.m("glass"))
    g.box(win, (0, wy - 0.05, L / 2 + 0.012), (W - 0.3, wh + 0.25, 0.02), p.m("glass"))
    g.box(win, (0, wy, -L / 2 - 0.012), (W - 0.6, wh, 0.02), p.m("glass"))
    p.part("Windows", win)
    dr = g.Mesh()
    # Door on the bus's right side (−X), near the front; slides open toward the back.
    g.box(dr, (0, 0, 0), (0.03, H - y0 - 0.3, 0.9), p.m("glass"))
    g.box(dr, (0, 0, 0), (0.035, H - y0 - 0.3, 0.04), p.m("bus_trim"))
    p.part("Door", dr, at=(-W / 2 - 0.02, y0 + (H - y0 - 0.3) / 2 + 0.1, L / 2 - 0.8))
    lt = g.Mesh()
    for sx in (-1, 1):
        g.box(lt, (sx * (W / 2 - 0.3), y0 + 0.45, L / 2 + 0.012), (0.3, 0.18, 0.02), p.m("light"))
        g.box(lt, (sx * (W / 2 - 0.25), y0 + 0.45, -L / 2 - 0.012), (0.2, 0.25, 0.02),
              p.m("red_light"))
    g.box(lt, (0, H - 0.15, L / 2 + 0.012), (1.2, 0.22, 0.02), p.m("bus_trim"))
    p.part("Lights", lt)
    r = 0.5
    for name, x, z in (("Wheel.FL", 1, 1), ("Wheel.FR", -1, 1), ("Wheel.BL", 1, -1),
                       ("Wheel.BR", -1, -1)):
        p.part(name, _wheel(p, r, 0.3, spokes=0), at=(x * (W / 2 - 0.2), r, z * (L / 2 - 1.3)))


def bicycle(p, s):
    R, saddle, wb = s["wheel"], s["saddle"], s["wheelbase"]
    fz, bz = wb / 2, -wb / 2
    crank = (0.0, 0.3, -0.05)
    seat_top = (0.0, saddle - 0.06, -0.2)
    head = (0.0, 0.78, fz - 0.12)
    f = g.Mesh()
    col = p.m("bike")
    tube = 0.022
    for a, b in (((0, R, bz), crank), ((0, R, bz), seat_top), (crank, seat_top), (crank, head),
                 (seat_top, (0, 0.74, head[2] - 0.03)), (head, (0, R, fz))):
        g.cylinder(f, a, b, tube, col, sides=6)
    g.cylinder(f, (0, saddle - 0.06, -0.2), (0, saddle - 0.02, -0.21), 0.015, p.m("metal"), sides=6)
    g.box(f, (0, saddle, -0.21), (0.15, 0.05, 0.26), p.m("saddle"), top_scale=(0.9, 1.0))
    g.cylinder(f, head, (0, 0.98, fz - 0.15), tube, p.m("metal"), sides=6)
    g.cylinder(f, (-0.26, 0.98, fz - 0.15), (0.26, 0.98, fz - 0.15), 0.014, p.m("metal"), sides=6)
    for sx in (-1, 1):
        g.cylinder(f, (sx * 0.2, 0.98, fz - 0.15), (sx * 0.28, 0.98, fz - 0.15), 0.02,
                   p.m("saddle"), sides=6)
    p.part("Frame", f)
    p.part("FrontWheel", _wheel(p, R, 0.04), at=(0, R, fz))
    p.part("BackWheel", _wheel(p, R, 0.04), at=(0, R, bz))
    pe = g.Mesh()
    g.cylinder(pe, (-0.06, 0, 0), (0.06, 0, 0), 0.05, p.m("metal"), sides=10)
    for sx, sy in ((1, 1), (-1, -1)):
        g.box(pe, (sx * 0.08, sy * 0.085, 0), (0.02, 0.17, 0.03), p.m("metal"))
        g.box(pe, (sx * 0.13, sy * 0.17, 0), (0.1, 0.025, 0.07), p.m("dark"))
    p.part("Pedals", pe, at=crank)


def shop_counter(p, s):
    c = g.Mesh()
    g.box(c, (0, 0.48, 0), (1.8, 0.96, 0.6), p.m("counter"))
    g.box(c, (0, 0.05, 0.01), (1.82, 0.1, 0.62), p.m("dark"))
    p.part("Counter", c)
    t = g.Mesh()
    g.box(t, (0, 0.98, 0), (1.9, 0.04, 0.7), p.m("counter_top"))
    p.part("Top", t)
    r = g.Mesh()
    g.box(r, (0.55, 1.06, 0), (0.36, 0.12, 0.3), p.m("register"), top_scale=(1.0, 0.7))
    g.box(r, (0.55, 1.22, -0.08), (0.3, 0.2, 0.03), p.m("register"))
    g.box(r, (0.55, 1.22, -0.064), (0.25, 0.15, 0.005), p.m("screen"))
    p.part("Register", r)


# -- weapons (held at the origin, the grip along Y) -------------------------------------------

def weapon_sword(p, s):
    b = g.Mesh()
    g.extrude(b, [(-0.028, 0.1), (0.028, 0.1), (0.028, 0.78), (0.0, 0.86), (-0.028, 0.78)],
              -0.006, 0.006, p.m("blade"))
    p.part("Blade", b)
    h = g.Mesh()
    g.cylinder(h, (0, -0.1, 0), (0, 0.08, 0), 0.018, p.m("hilt"), sides=8)
    g.box(h, (0, 0.09, 0), (0.2, 0.03, 0.04), p.m("gold"))
    g.ellipsoid(h, (0, -0.12, 0), (0.03, 0.03, 0.03), p.m("gold"), seg=8, rings=4)
    p.part("Hilt", h)


def weapon_axe(p, s):
    h = g.Mesh()
    g.cylinder(h, (0, -0.25, 0), (0, 0.55, 0), 0.02, p.m("hilt"), sides=8)
    p.part("Handle", h)
    hd = g.Mesh()
    g.extrude(hd, [(0.0, 0.38), (0.1, 0.36), (0.2, 0.3), (0.22, 0.45), (0.2, 0.6), (0.1, 0.54),
                   (0.0, 0.52)], -0.012, 0.012, p.m("blade"))
    g.box(hd, (0, 0.45, 0), (0.06, 0.16, 0.05), p.m("metal"))
    p.part("Head", hd)


def weapon_bow(p, s):
    b = g.Mesh()
    pts = []
    for i in range(9):
        t = -1 + 2 * i / 8
        pts.append((0.0, t * 0.55, 0.16 * (1 - t * t) - 0.02))
    for a, c in zip(pts, pts[1:]):
        g.cylinder(b, a, c, 0.016, p.m("hilt"), sides=6)
    g.cylinder(b, (0, -0.06, 0.13), (0, 0.06, 0.13), 0.024, p.m("gold"), sides=8)
    p.part("Bow", b)
    st = g.Mesh()
    g.cylinder(st, pts[0], pts[-1], 0.004, p.m("string"), sides=4)
    p.part("String", st)


def weapon_shield(p, s):
    m = g.Mesh()
    g.cylinder(m, (0, 0, -0.02), (0, 0, 0.04), 0.3, p.m("shield"), sides=14, radius_b=0.28)
    g.cylinder(m, (0, 0, 0.04), (0, 0, 0.05), 0.2, p.m("gold"), sides=14)
    g.ellipsoid(m, (0, 0, 0.06), (0.06, 0.06, 0.04), p.m("metal"), seg=8, rings=4)
    p.part("Shield", m)
    h = g.Mesh()
    g.box(h, (0, 0, -0.05), (0.04, 0.16, 0.04), p.m("hilt"))
    p.part("Grip", h)


def weapon_staff(p, s):
    m = g.Mesh()
    g.cylinder(m, (0, -0.7, 0), (0, 0.8, 0), 0.02, p.m("wood"), sides=8, radius_b=0.026)
    g.cylinder(m, (0, 0.8, 0), (0, 0.9, 0), 0.026, p.m("gold"), sides=8, radius_b=0.05)
    p.part("Staff", m)
    gm = g.Mesh()
    g.ellipsoid(gm, (0, 0.96, 0), (0.06, 0.08, 0.06), p.m("gem"), seg=6, rings=4, smooth=False)
    p.part("Gem", gm)


# -- outside ----------------------------------------------------------------------------------

def tree(p, s):
    h = s["height"]
    t = g.Mesh()
    g.cylinder(t, (0, 0, 0), (0, h * 0.5, 0), 0.16, p.m("trunk"), sides=7, radius_b=0.1)
    g.cylinder(t, (0, h * 0.35, 0), (0.35, h * 0.5, 0.1), 0.06, p.m("trunk"), sides=5,
               radius_b=0.04)
    p.part("Trunk", t)
    c = g.Mesh()
    g.ellipsoid(c, (0, h * 0.68, 0), (h * 0.3, h * 0.26, h * 0.3), p.m("leaves"), seg=9, rings=6,
                smooth=False)
    g.ellipsoid(c, (h * 0.15, h * 0.78, h * 0.08), (h * 0.18, h * 0.16, h * 0.18),
                p.m("leaves_light"), seg=8, rings=5, smooth=False)
    g.ellipsoid(c, (-h * 0.14, h * 0.6, -h * 0.1), (h * 0.17, h * 0.15, h * 0.17),
                p.m("leaves_light"), seg=8, rings=5, smooth=False)
    p.part("Crown", c)


def fence(p, s):
    L, H = s["length"], s["height"]
    posts = g.Mesh()
    n = 5
    for i in range(n):
        x = -L / 2 + L * i / (n - 1)
        g.box(posts, (x, H / 2, 0), (0.09, H, 0.05), p.m("fence"), top_scale=(0.5, 1.0))
    p.part("Posts", posts)
    rails = g.Mesh()
    for y in (H * 0.3, H * 0.72):
        g.box(rails, (0, y, -0.04), (L + 0.1, 0.08, 0.03), p.m("fence"))
    p.part("Rails", rails)


def bus_stop(p, s):
    m = g.Mesh()
    for x in (-1.3, 1.3):
        for z in (-0.6, 0.5):
            g.box(m, (x, 1.2, z), (0.07, 2.4, 0.07), p.m("metal"))
    g.box(m, (0, 1.25, -0.62), (2.6, 1.6, 0.02), p.m("glass"))
    p.part("Shelter", m)
    r = g.Mesh()
    g.box(r, (0, 2.45, -0.05), (2.9, 0.1, 1.5), p.m("stop_roof"), top_scale=(0.97, 0.94))
    p.part("Roof", r)
    b = g.Mesh()
    g.box(b, (0, 0.45, -0.35), (2.0, 0.06, 0.38), p.m("wood"))
    for x in (-0.8, 0.8):
        g.box(b, (x, 0.21, -0.35), (0.06, 0.42, 0.3), p.m("dark"))
    p.part("Bench", b)
    sg = g.Mesh()
    g.cylinder(sg, (1.7, 0, 0.5), (1.7, 2.6, 0.5), 0.035, p.m("metal"), sides=8)
    g.cylinder(sg, (1.7, 2.45, 0.47), (1.7, 2.45, 0.53), 0.25, p.m("sign"), sides=16)
    g.box(sg, (1.7, 2.45, 0.535), (0.26, 0.08, 0.01), p.m("white"))
    p.part("Sign", sg)


def house_parts(p, s):
    w, h, t = s["width"], s["height"], s["thickness"]
    # Tiles laid side by side; each is its own node at the origin so scenes place them.
    wall = g.Mesh()
    g.box(wall, (0, h / 2, 0), (w, h, t), p.m("wall"))
    g.box(wall, (0, 0.06, t / 2 + 0.01), (w, 0.12, 0.02), p.m("skirting"))
    p.part("Wall", wall)
    ww = g.Mesh()
    for cx, cy, sx, sy in ((0, 0.45, w, 0.9), (0, h - 0.35, w, 0.7), (-w / 2 + 0.4, 1.45, 0.8, 1.1),
                           (w / 2 - 0.4, 1.45, 0.8, 1.1)):
        g.box(ww, (cx, cy, 0), (sx, sy, t), p.m("wall"))
    g.box(ww, (0, 1.45, 0), (w - 1.6, 1.1, 0.02), p.m("glass"))
    g.box(ww, (0, 0.9, t / 2 + 0.03), (w - 1.5, 0.05, 0.08), p.m("white"))
    p.part("WallWindow", ww)
    wd = g.Mesh()
    for cx, cy, sx, sy in ((-w / 2 + 0.275, h / 2, 0.55, h), (w / 2 - 0.275, h / 2, 0.55, h),
                           (0, 2.2 + (h - 2.2) / 2, w - 1.1, h - 2.2)):
        g.box(wd, (cx, cy, 0), (sx, sy, t), p.m("wall"))
    p.part("WallDoor", wd)
    fl = g.Mesh()
    g.box(fl, (0, -0.05, 0), (w, 0.1, w), p.m("floor"))
    for i in range(4):
        g.box(fl, (-w / 2 + w * (i + 0.5) / 4, 0.001, 0), (0.01, 0.002, w), p.m("wood_dark"))
    p.part("Floor", fl)
    rf = g.Mesh()
    g.extrude(rf, [(-w / 2 - 0.2, 0), (w / 2 + 0.2, 0), (0, 1.2)], -w / 2 - 0.2, w / 2 + 0.2,
              p.m("roof"))
    p.part("Roof", rf)


BUILDERS = {
    "bed": bed, "sink": sink, "toothbrush": toothbrush, "wardrobe": wardrobe, "table": table,
    "chair": chair, "school_chair": chair, "plate": plate, "school_desk": school_desk, "computer": computer,
    "board": board, "ceiling_fan": ceiling_fan, "litter": litter, "broom": broom, "door": door,
    "bus": bus, "bicycle": bicycle, "shop_counter": shop_counter, "weapon_sword": weapon_sword,
    "weapon_bow": weapon_bow, "weapon_axe": weapon_axe, "weapon_shield": weapon_shield,
    "weapon_staff": weapon_staff, "tree": tree, "fence": fence, "bus_stop": bus_stop,
    "house_parts": house_parts,
}


def build(name, data):
    p = Prop(data["palette"])
    sizes = data["sizes"].get(name, data["sizes"].get("wall" if name == "house_parts" else "", {}))
    BUILDERS[name](p, sizes)
    return p.gl.to_bytes(), p.names
