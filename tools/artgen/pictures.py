"""Pictures as SVG: action buttons, wardrobe icons, quiz subjects, puzzles (with their 3x3
pieces), in-house adverts, menu art and the app icon. Drawn in a 100 x 100 (or the picture's
own) user space; rsvg-convert renders each to PNG at its size."""

import math
import os
import subprocess
import tempfile


def _n(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def svg(w, h, body, view=None):
    vb = view or "0 0 %s %s" % (_n(w), _n(h))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%s">\n%s\n'
            '</svg>\n' % (w, h, vb, "\n".join(body)))


def circle(cx, cy, r, fill, stroke=None, sw=0, extra=""):
    s = ' stroke="%s" stroke-width="%s"' % (stroke, _n(sw)) if stroke else ""
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s%s/>' % (_n(cx), _n(cy), _n(r), fill, s,
                                                               extra)


def ellipse(cx, cy, rx, ry, fill, rot=0, stroke=None, sw=0):
    t = ' transform="rotate(%s %s %s)"' % (_n(rot), _n(cx), _n(cy)) if rot else ""
    s = ' stroke="%s" stroke-width="%s"' % (stroke, _n(sw)) if stroke else ""
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"%s%s/>' % (
        _n(cx), _n(cy), _n(rx), _n(ry), fill, s, t)


def rect(x, y, w, h, fill, r=0, stroke=None, sw=0, rot=None):
    s = ' stroke="%s" stroke-width="%s"' % (stroke, _n(sw)) if stroke else ""
    t = ' transform="rotate(%s %s %s)"' % tuple(_n(v) for v in rot) if rot else ""
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"%s%s/>' % (
        _n(x), _n(y), _n(w), _n(h), _n(r), fill, s, t)


def path(d, fill, stroke=None, sw=0, cap="round", extra=""):
    s = ' stroke="%s" stroke-width="%s" stroke-linecap="%s" stroke-linejoin="round"' % (
        stroke, _n(sw), cap) if stroke else ""
    return '<path d="%s" fill="%s"%s%s/>' % (d, fill, s, extra)


def poly(pts, fill, stroke=None, sw=0):
    s = ' stroke="%s" stroke-width="%s" stroke-linejoin="round"' % (stroke, _n(sw)) if stroke else ""
    return '<polygon points="%s" fill="%s"%s/>' % (
        " ".join("%s,%s" % (_n(x), _n(y)) for x, y in pts), fill, s)


def text(x, y, s, size, fill, weight="bold", anchor="middle", stroke=None, sw=0):
    st = ' stroke="%s" stroke-width="%s" paint-order="stroke"' % (stroke, _n(sw)) if stroke else ""
    return ('<text x="%s" y="%s" font-family="DejaVu Sans" font-size="%s" font-weight="%s" '
            'text-anchor="%s" fill="%s"%s>%s</text>' % (_n(x), _n(y), _n(size), weight, anchor,
                                                       fill, st, s))


def group(items, transform):
    return '<g transform="%s">%s</g>' % (transform, "".join(items))


def grad(gid, c1, c2, vertical=True):
    xy = 'x1="0" y1="0" x2="0" y2="1"' if vertical else 'x1="0" y1="0" x2="1" y2="0"'
    return ('<defs><linearGradient id="%s" %s><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient></defs>' % (gid, xy, c1, c2))


def petals(cx, cy, n, r_off, rx, ry, fill, stroke=None, phase=0.0):
    out = []
    for i in range(n):
        a = 360.0 * i / n + phase
        ex = cx + r_off * math.sin(math.radians(a))
        ey = cy - r_off * math.cos(math.radians(a))
        out.append(ellipse(ex, ey, rx, ry, fill, rot=a, stroke=stroke, sw=0.6 if stroke else 0))
    return out


def face(cx, cy, s, ink="#3a2a22"):
    """A small friendly face: two eyes and a smile."""
    return [circle(cx - 4 * s, cy - 1 * s, 1.4 * s, ink), circle(cx + 4 * s, cy - 1 * s, 1.4 * s, ink),
            path("M %s %s Q %s %s %s %s" % (_n(cx - 3.5 * s), _n(cy + 2.5 * s), _n(cx),
                                            _n(cy + 6 * s), _n(cx + 3.5 * s), _n(cy + 2.5 * s)),
                 "none", ink, 1.1 * s)]


# -- action buttons ---------------------------------------------------------------------------

def _button(cfg, icon):
    body = [circle(50, 52, 46, cfg["shadow"]), circle(50, 49, 46, cfg["ring"]),
            circle(50, 49, 40, cfg["face"])] + icon
    return svg(cfg["size"], cfg["size"], body, "0 0 100 100")


def button_hand(c):
    ink = c["ink"]
    d = ("M 38 72 L 33 52 Q 31 46 36 46 Q 39 46 41 52 L 42 56 L 42 30 Q 42 25 46 25 Q 50 25 50 30 "
         "L 50 48 L 50 27 Q 50 22 54 22 Q 58 22 58 27 L 58 48 L 58 30 Q 58 26 62 26 Q 66 26 66 31 "
         "L 66 50 L 66 38 Q 66 34 70 34 Q 73 34 73 39 L 73 58 Q 73 72 62 76 L 46 76 Q 40 76 38 72 Z")
    return _button(c, [path(d, ink, c["shadow"], 2.2)])


def button_door(c):
    ink = c["ink"]
    return _button(c, [rect(33, 22, 34, 54, "none", 2, ink, 4), rect(37, 26, 26, 50, ink, 1),
                       circle(57, 52, 2.6, c["face"]), rect(28, 74, 44, 4, ink, 2)])


def button_car(c):
    ink = c["ink"]
    body = path("M 22 62 L 22 52 Q 22 48 27 47 L 34 46 L 40 36 Q 42 33 46 33 L 60 33 Q 64 33 66 36 "
                "L 72 46 L 76 47 Q 80 48 80 53 L 80 62 Z", ink)
    win = [poly([(42, 45), (46, 37), (52, 37), (52, 45)], c["face"]),
           poly([(55, 45), (55, 37), (61, 37), (66, 45)], c["face"])]
    wheels = [circle(34, 63, 7, c["shadow"]), circle(34, 63, 3, ink),
              circle(68, 63, 7, c["shadow"]), circle(68, 63, 3, ink)]
    return _button(c, [body] + win + wheels)


# -- wardrobe icons ---------------------------------------------------------------------------

def _hex(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v * 255)))) for v in rgb[:3])


def _shade(rgb, k):
    return _hex([min(1.0, v * k) for v in rgb])


def _icon(cfg, items):
    body = [rect(4, 4, 92, 92, cfg["back"], 16, cfg["edge"], 3)] + items
    return svg(cfg["size"], cfg["size"], body, "0 0 100 100")


def icon_hair(cfg, style, hair=(0.30, 0.17, 0.09), skin=(0.93, 0.74, 0.60)):
    h, hd, sk = _hex(hair), _shade(hair, 0.7), _hex(skin)
    back, front = [], []
    if style == "Bob":
        back.append(path("M 24 50 Q 22 20 50 18 Q 78 20 76 50 L 76 70 Q 66 74 62 66 L 38 66 "
                         "Q 34 74 24 70 Z", h))
    if style == "Ponytail":
        back.append(path("M 70 40 Q 90 50 84 78 Q 80 86 76 76 Q 80 58 66 48 Z", h))
        back.append(circle(71, 42, 4, "#e64d73"))
    if style == "Bun":
        back.append(circle(50, 16, 11, h))
    if style == "Curly":
        for i in range(12):
            a = math.radians(200 + 140 * i / 11)
            back.append(circle(50 + 29 * math.cos(a), 46 + 27 * math.sin(a), 9, h))
    head = [ellipse(50, 50, 24, 26, sk), ellipse(26, 52, 4, 6, sk), ellipse(74, 52, 4, 6, sk)] + \
        face(50, 56, 1.3)
    if style in ("Short", "Ponytail", "Bun"):
        front.append(path("M 26 46 Q 26 22 50 22 Q 74 22 74 46 Q 66 34 50 36 Q 36 34 26 46 Z", h))
    if style == "Bob":
        front.append(path("M 26 44 Q 28 22 50 22 Q 72 22 74 44 Q 62 34 44 36 Q 34 37 26 44 Z", h))
    if style == "Spiky":
        front.append(path("M 26 46 L 24 30 L 33 34 L 34 18 L 43 28 L 50 14 L 57 28 L 66 18 "
                          "L 67 34 L 76 30 L 74 46 Q 62 34 50 36 Q 38 34 26 46 Z", h, hd, 1.2))
    if style == "Curly":
        front.append(path("M 26 46 Q 26 22 50 22 Q 74 22 74 46 Q 66 36 50 38 Q 34 36 26 46 Z", h))
    return _icon(cfg, back + head + front)


def icon_shirt(cfg, style, color, trim):
    c, cd, t = _hex(color), _shade(color, 0.75), _hex(trim)
    long_ = style != "TShirt"
    sleeve = ("M 30 24 L 12 46 L 22 54 L 32 42" if not long_ else "M 30 24 L 10 70 L 21 74 L 32 44")
    sleeve_r = ("M 70 24 L 88 46 L 78 54 L 68 42" if not long_ else "M 70 24 L 90 70 L 79 74 L 68 44")
    items = [path(sleeve + " Z", c, cd, 1.5), path(sleeve_r + " Z", c, cd, 1.5),
             path("M 30 24 L 40 20 Q 50 28 60 20 L 70 24 L 70 82 L 30 82 Z", c, cd, 1.5)]
    if style == "Shirt":
        items += [poly([(40, 20), (50, 32), (44, 36), (36, 24)], t),
                  poly([(60, 20), (50, 32), (56, 36), (64, 24)], t)]
        items += [circle(50, 40 + 10 * k, 1.8, t) for k in range(4)]
    if style == "Sweater":
        items += [rect(30, 48, 40, 9, t), path("M 40 20 Q 50 30 60 20", "none", t, 3)]
        items += [rect(9, 64, 13, 6, t, 1, rot=(23, 15, 67)), rect(78, 64, 13, 6, t, 1, rot=(-23, 85, 67))]
    if style == "TShirt":
        items.append(path("M 40 20 Q 50 28 60 20", "none", t, 3))
    return _icon(cfg, items)


def icon_pants(cfg, style, color):
    c, cd = _hex(color), _shade(color, 0.72)
    if style == "Skirt":
        items = [path("M 34 22 L 66 22 L 82 78 Q 50 86 18 78 Z", c, cd, 1.5),
                 rect(33, 18, 34, 8, "#40301e", 2)]
        items += [path("M %d 30 L %d 80" % (x, x + (x - 50) // 3), "none", cd, 1.2)
                  for x in (42, 50, 58)]
    else:
        bottom = 88 if style == "Trousers" else 56
        items = [path("M 28 20 L 72 20 L 76 %d L 54 %d L 50 40 L 46 %d L 24 %d Z" % (
            bottom, bottom, bottom, bottom), c, cd, 1.5), rect(27, 17, 46, 8, "#40301e", 2)]
        items.append(path("M 50 25 L 50 40", "none", cd, 1.2))
    return _icon(cfg, items)


def icon_shoes(cfg, style, color, sole):
    c, cd, s = _hex(color), _shade(color, 0.7), _hex(sole)
    items = []
    for dx, dy in ((-14, -8), (10, 8)):
        top = 38 if style != "Boots" else 16
        items.append(group([
            path("M 24 %d L 40 %d L 44 48 Q 70 50 74 62 L 74 66 L 22 66 Z" % (top, top), c, cd, 1.5),
            rect(20, 64, 56, 7, s, 3)] + (
            [path("M 36 46 L 46 52 M 34 52 L 44 57", "none", s, 2)] if style == "Sneakers" else []),
            "translate(%d %d)" % (dx, dy)))
    return _icon(cfg, items)


def icon_accessory(cfg, style, color):
    c = _hex(color)
    if style == "Glasses":
        items = [circle(34, 50, 13, "#dff1fb", c, 4), circle(66, 50, 13, "#dff1fb", c, 4),
                 path("M 47 48 Q 50 44 53 48 M 21 47 L 10 42 M 79 47 L 90 42", "none", c, 4)]
    elif style == "Cap":
        items = [path("M 22 58 Q 22 26 50 26 Q 78 26 78 58 Z", c),
                 path("M 50 56 L 90 58 Q 92 66 80 66 L 50 64 Z", _shade(color, 0.7)),
                 rect(42, 36, 16, 10, "#fad140", 2), circle(50, 26, 3, _shade(color, 0.7))]
    else:
        items = [path("M 36 16 L 64 16 L 64 36 L 76 44 L 74 88 L 26 88 L 24 44 L 36 36 Z", c,
                      _shade(color, 0.75), 1.5),
                 rect(38, 56, 24, 16, _shade(color, 0.85), 2),
                 path("M 36 16 Q 50 6 64 16", "none", _shade(color, 0.7), 2.5)]
    return _icon(cfg, items)


# -- quiz subjects ----------------------------------------------------------------------------

STEM, LEAF, LEAF_D = "#4f9d3a", "#68b848", "#3f7f2e"


def _quiz(cfg, items):
    return svg(cfg["size"], cfg["size"], [rect(0, 0, 100, 100, cfg["back"])] + items, "0 0 100 100")


def _stem(x0, y0, x1, y1, leaves=True):
    items = [path("M %s %s Q %s %s %s %s" % (_n(x0), _n(y0), _n(x0 + 4), _n((y0 + y1) / 2),
                                            _n(x1), _n(y1)), "none", STEM, 3)]
    if leaves:
        items += [ellipse(x0 - 8, y0 - 20, 9, 4, LEAF, rot=-30, stroke=LEAF_D, sw=0.6),
                  ellipse(x0 + 10, y0 - 12, 9, 4, LEAF, rot=30, stroke=LEAF_D, sw=0.6)]
    return items


def rose(cfg):
    red, dark = "#e0344a", "#a81f33"
    items = _stem(50, 95, 50, 52)
    items += [circle(50, 36, 20, red, dark, 1)]
    for r, a in ((16, 0), (11, 40), (6, 80)):
        items.append(path("M %s 36 A %s %s 0 1 1 %s 37" % (_n(50 - r), r, r, _n(50 - r + 0.5)),
                          "none", dark, 1.6, extra=' transform="rotate(%d 50 36)"' % a))
    items += [poly([(32, 44), (38, 58), (50, 52)], LEAF), poly([(68, 44), (62, 58), (50, 52)], LEAF)]
    return _quiz(cfg, items)


def sunflower(cfg):
    items = _stem(50, 98, 50, 56)
    items += petals(50, 38, 16, 20, 6, 12, "#ffcc1f", "#e0a800")
    items += [circle(50, 38, 15, "#7a4a1e"), circle(50, 38, 11, "#5c3413")]
    items += [circle(50 + 7 * math.cos(a), 38 + 7 * math.sin(a), 1.3, "#8a5a2a")
              for a in [i * 0.9 for i in range(7)]]
    return _quiz(cfg, items)


def tulip(cfg):
    items = _stem(50, 98, 50, 55)
    items += [path("M 34 28 L 40 40 L 44 24 L 50 38 L 56 24 L 60 40 L 66 28 L 66 46 "
                   "Q 66 62 50 62 Q 34 62 34 46 Z", "#ff5f8f", "#d8326a", 1.4),
              path("M 44 24 Q 50 44 56 24", "none", "#d8326a", 1.2)]
    items.append(path("M 50 96 Q 40 70 28 62 Q 42 66 50 80", LEAF, LEAF_D, 0.8))
    return _quiz(cfg, items)


def daisy(cfg):
    items = _stem(50, 98, 50, 58)
    items += petals(50, 40, 14, 17, 5, 12, "#ffffff", "#cfcfcf")
    items += [circle(50, 40, 10, "#ffc928", "#e3a400", 1)]
    return _quiz(cfg, items)


def lily(cfg):
    items = _stem(50, 98, 50, 58)
    for a in (0, 72, 144, 216, 288):
        items.append(group([path("M 50 44 Q 40 26 50 10 Q 60 26 50 44 Z", "#fbe3ee", "#e89ab8", 1),
                            path("M 50 40 L 50 18", "none", "#f2a7c4", 1)],
                           "rotate(%d 50 44)" % a))
    items += [path("M 50 44 L %s %s" % (_n(50 + 9 * math.sin(math.radians(a))),
                                        _n(44 - 9 * math.cos(math.radians(a)))), "none", "#c9a227", 0.9)
              for a in (-30, 0, 30, 150, 210)]
    items += [circle(50, 44, 3, "#e0b83a")]
    return _quiz(cfg, items)


def apple(cfg):
    return _quiz(cfg, [path("M 50 30 Q 30 18 20 38 Q 12 62 30 80 Q 40 88 50 82 Q 60 88 70 80 "
                            "Q 88 62 80 38 Q 70 18 50 30 Z", "#e23b3b", "#b02525", 1.5),
                       path("M 50 30 Q 50 18 56 10", "none", "#6b3f1d", 3),
                       ellipse(62, 16, 9, 4, LEAF, rot=-25),
                       ellipse(34, 44, 4, 8, "#ff8a80", rot=20)])


def banana(cfg):
    return _quiz(cfg, [path("M 18 30 Q 22 78 70 80 Q 86 78 84 70 Q 50 72 30 30 Z", "#ffd84a",
                            "#d9a800", 1.8),
                       path("M 26 34 Q 36 66 74 74", "none", "#e9bc1c", 1.5),
                       path("M 18 30 L 14 24 L 22 22 L 26 30 Z", "#7a5a22"),
                       circle(84, 72, 2.5, "#5a3e16")])


def orange(cfg):
    items = [circle(50, 54, 32, "#ff9a1f", "#e07800", 1.5),
             circle(41, 44, 5, "#ffc070")]
    items += [circle(50 + 20 * math.cos(a), 58 + 18 * math.sin(a), 0.9, "#e38410")
              for a in [i * 1.1 for i in range(9)]]
    items += [path("M 50 22 L 50 16", "none", "#6b3f1d", 3), ellipse(58, 16, 8, 3.5, LEAF, rot=-20)]
    return _quiz(cfg, items)


def strawberry(cfg):
    items = [path("M 50 88 Q 20 66 22 42 Q 26 26 50 30 Q 74 26 78 42 Q 80 66 50 88 Z",
                  "#ea3348", "#b81e31", 1.5)]
    for i in range(14):
        x = 32 + (i * 37 % 36)
        y = 40 + (i * 23 % 36)
        if abs(x - 50) < 26 - (y - 40) * 0.5:
            items.append(ellipse(x, y, 1.2, 2, "#ffe36b"))
    items += [poly([(34, 32), (42, 22), (50, 30), (58, 22), (66, 32), (50, 36)], "#3f9e3a"),
              path("M 50 28 L 50 16", "none", "#3f9e3a", 3)]
    return _quiz(cfg, items)


def cat(cfg):
    fur, dark = "#f2a65a", "#c77a30"
    items = [ellipse(54, 74, 24, 16, fur, stroke=dark, sw=1),
             path("M 76 74 Q 94 70 88 50", "none", fur, 6),
             poly([(28, 30), (32, 12), (44, 26)], fur, dark, 1),
             poly([(72, 30), (68, 12), (56, 26)], fur, dark, 1),
             poly([(32, 26), (33, 17), (40, 25)], "#ffc6c6"),
             poly([(68, 26), (67, 17), (60, 25)], "#ffc6c6"),
             circle(50, 40, 22, fur, dark, 1),
             ellipse(42, 38, 3, 4.5, "#2d2a26"), ellipse(58, 38, 3, 4.5, "#2d2a26"),
             circle(43, 36.5, 1, "#ffffff"), circle(59, 36.5, 1, "#ffffff"),
             poly([(47, 45), (53, 45), (50, 48)], "#e0707a"),
             path("M 50 48 Q 46 52 43 50 M 50 48 Q 54 52 57 50", "none", "#6b4a2a", 1),
             path("M 34 46 L 22 44 M 34 49 L 22 51 M 66 46 L 78 44 M 66 49 L 78 51", "none",
                  "#6b4a2a", 0.8),
             path("M 40 22 L 42 28 M 50 20 L 50 27 M 60 22 L 58 28", "none", dark, 1.5)]
    return _quiz(cfg, items)


def dog(cfg):
    fur, dark, ear = "#d9a066", "#a8743f", "#8a5a2b"
    items = [ellipse(52, 78, 26, 15, fur, stroke=dark, sw=1),
             ellipse(26, 36, 9, 18, ear, rot=20), ellipse(74, 36, 9, 18, ear, rot=-20),
             circle(50, 40, 22, fur, dark, 1),
             ellipse(50, 52, 12, 9, "#f3d3a8"),
             ellipse(50, 47, 5, 3.5, "#2d2a26"),
             circle(41, 36, 3.5, "#2d2a26"), circle(59, 36, 3.5, "#2d2a26"),
             circle(42, 35, 1.1, "#ffffff"), circle(60, 35, 1.1, "#ffffff"),
             path("M 50 51 L 50 55 Q 46 59 42 56 M 50 55 Q 54 59 58 56", "none", "#5a3a20", 1.2),
             ellipse(50, 60, 3.5, 4.5, "#f07080"),
             path("M 76 76 Q 92 66 86 56", "none", fur, 5)]
    return _quiz(cfg, items)


def fish(cfg):
    items = [poly([(70, 50), (92, 32), (88, 50), (92, 68)], "#ff8c42", "#d9661d", 1.2),
             ellipse(46, 50, 30, 20, "#ffa552", stroke="#d9661d", sw=1.2),
             path("M 40 32 Q 50 22 60 34", "#ff8c42", "#d9661d", 1),
             path("M 52 36 Q 58 50 52 64 M 60 38 Q 66 50 60 62", "none", "#e07a2a", 1.4),
             circle(28, 46, 5, "#ffffff"), circle(27, 46, 2.6, "#2d2a26"),
             path("M 18 54 Q 22 57 26 54", "none", "#a84e14", 1.2)]
    items += [circle(x, y, r, "#cfeaf8", "#8cc7e8", 0.6) for x, y, r in ((14, 30, 3), (10, 20, 2),
                                                                           (16, 12, 1.5))]
    return _quiz(cfg, items)


def bird(cfg):
    items = [path("M 50 78 L 46 90 M 56 78 L 58 90", "none", "#e0902a", 2),
             ellipse(52, 58, 24, 20, "#4aa3e8", stroke="#2b7cc0", sw=1),
             path("M 74 54 L 92 46 L 88 62 Z", "#2b7cc0"),
             ellipse(56, 60, 14, 9, "#2b7cc0", rot=-15),
             circle(36, 40, 15, "#4aa3e8", "#2b7cc0", 1),
             ellipse(44, 64, 12, 10, "#cfe8fb"),
             circle(32, 37, 3.2, "#ffffff"), circle(31.5, 37, 1.8, "#2d2a26"),
             poly([(22, 40), (12, 43), (22, 46)], "#ffb02e"),
             path("M 36 25 Q 40 18 46 22", "none", "#2b7cc0", 2)]
    return _quiz(cfg, items)


QUIZ = {"rose": rose, "sunflower": sunflower, "tulip": tulip, "daisy": daisy, "lily": lily,
        "apple": apple, "banana": banana, "orange": orange, "strawberry": strawberry, "cat": cat,
        "dog": dog, "fish": fish, "bird": bird}


# -- puzzles ----------------------------------------------------------------------------------

def _sky(w, h, top="#8fd3ff", bottom="#e3f5ff"):
    return [grad("sky", top, bottom), rect(0, 0, w, h, "url(#sky)")]


def _cloud(x, y, s):
    return group([ellipse(0, 0, 14, 8, "#ffffff"), ellipse(-12, 3, 9, 6, "#ffffff"),
                  ellipse(12, 3, 10, 6, "#ffffff")], "translate(%s %s) scale(%s)" % (_n(x), _n(y), _n(s)))


def _sun(x, y, r):
    rays = [path("M %s %s L %s %s" % (_n(x + r * 1.3 * math.cos(a)), _n(y + r * 1.3 * math.sin(a)),
                                      _n(x + r * 1.7 * math.cos(a)), _n(y + r * 1.7 * math.sin(a))),
                 "none", "#ffc933", r * 0.18) for a in [i * math.pi / 6 for i in range(12)]]
    return rays + [circle(x, y, r, "#ffd94a", "#ffb300", r * 0.08)]


def _inner(fn, x, y, s):
    """A quiz subject drawn inside another picture (without its background)."""
    body = fn({"size": 100, "back": "none"})
    inner = body.split("\n", 1)[1].rsplit("</svg>", 1)[0]
    inner = inner.replace('<rect x="0" y="0" width="100" height="100" rx="0" fill="none"/>', "")
    return '<g transform="translate(%s %s) scale(%s)">%s</g>' % (_n(x), _n(y), _n(s), inner)


def puzzle_garden(cfg):
    items = _sky(100, 100) + _sun(80, 18, 8) + [_cloud(30, 18, 1.0), _cloud(58, 28, 0.7),
                                                rect(0, 62, 100, 38, "#7ccf5b"),
                                                path("M 0 64 Q 30 56 60 64 T 100 62 L 100 70 L 0 70 Z",
                                                     "#6abf4b")]
    for i in range(8):
        items.append(path("M %d 100 L %d 62" % (4 + i * 13, 4 + i * 13), "none", "#e8d7b0", 2.5))
    items.append(rect(0, 66, 100, 3, "#d9c08c"))
    items += [_inner(sunflower, 4, 40, 0.45), _inner(tulip, 28, 56, 0.36), _inner(daisy, 48, 58, 0.34),
              _inner(rose, 68, 54, 0.38), _inner(bird, 62, 34, 0.2)]
    return svg(cfg["size"], cfg["size"], items, "0 0 100 100")


def puzzle_school_bus(cfg):
    items = _sky(100, 100, "#9ed9ff", "#f0fbff") + [_cloud(22, 16, 0.8), _cloud(74, 12, 1.0),
                                                    rect(0, 70, 100, 30, "#8a8f99"),
                                                    rect(0, 66, 100, 5, "#cfd3da")]
    for i in range(6):
        items.append(rect(4 + i * 18, 84, 9, 2, "#ffffff"))
    items += [rect(12, 36, 72, 30, "#ffc21a", 4, "#d99a00", 1),
              rect(12, 55, 72, 3, "#2b2b30"),
              path("M 84 44 L 92 48 L 92 62 L 84 62 Z", "#ffc21a", "#d99a00", 1)]
    items += [rect(16 + i * 13, 40, 10, 10, "#bfe6ff", 1.5, "#2b2b30", 0.8) for i in range(5)]
    items += [circle(28, 66, 6, "#2b2b30"), circle(28, 66, 2.5, "#c9ccd2"),
              circle(72, 66, 6, "#2b2b30"), circle(72, 66, 2.5, "#c9ccd2"),
              rect(88, 52, 4, 4, "#fff4b0"), text(48, 62.5, "SCHOOL", 4, "#2b2b30")]
    items += face(21, 46, 0.5) + face(47, 46, 0.5) + face(73, 46, 0.5)
    return svg(cfg["size"], cfg["size"], items, "0 0 100 100")


def puzzle_beach(cfg):
    items = _sky(100, 60, "#7cc8ff", "#d6f0ff") + _sun(20, 18, 7) + [
        rect(0, 48, 100, 20, "#3aa0e0"),
        path("M 0 50 Q 10 47 20 50 T 40 50 T 60 50 T 80 50 T 100 50", "none", "#8fd0f5", 1.4),
        path("M 0 62 Q 50 54 100 62 L 100 100 L 0 100 Z", "#f7dc9c"),
        path("M 70 40 Q 78 34 86 40 Q 78 36 70 40", "#ffffff"),
        rect(77, 26, 1.2, 16, "#8a5a2b"), poly([(78, 26), (78, 38), (88, 36)], "#ff6b6b")]
    items += [path("M 30 96 L 34 60", "none", "#9a6a3a", 3),
              ellipse(34, 58, 12, 4, "#4fae3a", rot=-20), ellipse(34, 58, 12, 4, "#4fae3a", rot=30),
              ellipse(34, 58, 12, 4, "#5fc24a", rot=-70)]
    items += [path("M 52 88 L 70 66", "none", "#7a7a7a", 1.2),
              path("M 54 70 Q 64 56 78 66 Z", "#ff8fb0")]
    items += [circle(60, 86, 5, "#ff5d5d"), path("M 56 86 L 64 86 M 60 82 L 60 90", "none", "#ffffff", 1.4),
              _inner(fish, 6, 46, 0.14), ellipse(84, 88, 7, 3, "#e8b25c"), circle(18, 84, 2.5, "#ffb3c7")]
    return svg(cfg["size"], cfg["size"], items, "0 0 100 100")


PUZZLES = {"garden": puzzle_garden, "school_bus": puzzle_school_bus, "beach": puzzle_beach}


def piece(full_svg, size, grid, r, c):
    """A grid piece: the same drawing, its view box narrowed to one cell."""
    cell = 100.0 / grid
    head, rest = full_svg.split('viewBox="0 0 100 100"', 1)
    px = size // grid
    head = head.replace('width="%d" height="%d"' % (size, size), 'width="%d" height="%d"' % (px, px))
    return head + 'viewBox="%s %s %s %s"' % (_n(c * cell), _n(r * cell), _n(cell), _n(cell)) + rest


# -- adverts and menu -------------------------------------------------------------------------

def _flowers_row(y, s, n, w):
    out = []
    fns = [daisy, tulip, sunflower, rose, lily]
    for i in range(n):
        out.append(_inner(fns[i % len(fns)], (i + 0.1) * w / n, y, s))
    return out


def ad_banner(cfg):
    w, h = cfg["size"]
    items = [grad("bg", "#6fd16b", "#3aa35a", False), rect(0, 0, w, h, "url(#bg)"),
             circle(45, 45, 36, "#fff6d8"), _inner(sunflower, 11, 9, 0.7),
             text(100, 42, cfg["title"], 30, "#ffffff", anchor="start", stroke="#2d7a3f", sw=3),
             text(101, 70, cfg["line"], 17, "#f3ffe9", weight="normal", anchor="start"),
             rect(w - 150, 20, 130, 50, "#ffcf3a", 25, "#e0a400", 2),
             text(w - 85, 53, cfg["button"], 22, "#6a4300")]
    return svg(w, h, items)


def ad_big(cfg):
    w, h = cfg["size"]
    items = [grad("bg", "#9ee6ff", "#d8f6ff"), rect(0, 0, w, h, "url(#bg)"),
             rect(0, h * 0.62, w, h * 0.38, "#7ccf5b")] + _sun(w * 0.85, h * 0.16, 60) + \
        [_cloud(w * 0.2, h * 0.15, 4), _cloud(w * 0.55, h * 0.22, 3)] + \
        _flowers_row(h * 0.5, 2.2, 5, w) + [
        rect(w * 0.12, h * 0.26, w * 0.76, h * 0.2, "#ffffff", 30, "#3aa35a", 6),
        text(w / 2, h * 0.37, cfg["title"], 84, "#3aa35a"),
        text(w / 2, h * 0.43, cfg["line"], 34, "#5a7a4a", weight="normal"),
        rect(w / 2 - 170, h * 0.84, 340, 90, "#ffcf3a", 45, "#e0a400", 4),
        text(w / 2, h * 0.84 + 60, cfg["button"], 44, "#6a4300")]
    return svg(w, h, items)


def ad_icon(cfg, kind):
    s = cfg["size"]
    if kind == "puzzle":
        items = [rect(0, 0, 100, 100, "#ffb347", 22)]
        for r in range(2):
            for c in range(2):
                col = ["#4fc3f7", "#81c784", "#f06292", "#ffd54f"][r * 2 + c]
                items.append(rect(18 + c * 33, 18 + r * 33, 30, 30, col, 5, "#ffffff", 2))
        items.append(circle(51, 34, 6, "#81c784"))
    elif kind == "maths":
        items = [rect(0, 0, 100, 100, "#5c6bc0", 22), text(50, 50, "1+2", 30, "#ffffff"),
                 text(50, 82, "=3", 30, "#ffd54f")]
    else:
        items = [rect(0, 0, 100, 100, "#8bc34a", 22), rect(24, 44, 52, 36, "#e53935"),
                 poly([(18, 46), (50, 20), (82, 46)], "#b71c1c"), rect(42, 58, 16, 22, "#ffffff"),
                 rect(0, 80, 100, 20, "#689f38", 0)]
    return svg(s, s, items, "0 0 100 100")


def _school(x, y, s):
    return group([rect(0, 20, 80, 40, "#f4d9a8", 0, "#c9a66b", 1),
                  poly([(-4, 22), (40, 0), (84, 22)], "#d9534f"),
                  rect(34, 40, 12, 20, "#8a5a2b"),
                  rect(36, 6, 8, 8, "#ffffff", 4),
                  rect(0, -2, 1, 0, "none")] +
                 [rect(6 + i * 16 + (10 if i > 1 else 0), 28, 10, 9, "#bfe6ff", 1, "#7a5a3a", 0.8)
                  for i in range(4)], "translate(%s %s) scale(%s)" % (_n(x), _n(y), _n(s)))


def menu_background(cfg):
    w, h = cfg["background"]
    items = _sky(w, h, "#7fcfff", "#e9f8ff") + _sun(w * 0.82, h * 0.18, 70) + [
        _cloud(w * 0.18, h * 0.16, 5), _cloud(w * 0.5, h * 0.1, 4), _cloud(w * 0.66, h * 0.3, 3),
        path("M 0 %s Q %s %s %s %s T %s %s L %s %s L 0 %s Z" % (
            _n(h * 0.62), _n(w * 0.25), _n(h * 0.52), _n(w * 0.5), _n(h * 0.6), _n(w), _n(h * 0.56),
            _n(w), _n(h), _n(h)), "#8fd66e"),
        rect(0, h * 0.72, w, h * 0.28, "#72c257"),
        path("M %s %s Q %s %s %s %s" % (_n(w * 0.45), _n(h), _n(w * 0.5), _n(h * 0.8),
                                        _n(w * 0.56), _n(h * 0.7)), "none", "#e8d7b0", 90),
        _school(w * 0.36, h * 0.38, 7)]
    for i, x in enumerate((0.08, 0.2, 0.78, 0.92)):
        items += [rect(w * x - 14, h * 0.55, 28, 140, "#8a5a2b"),
                  circle(w * x, h * 0.52, 90 - 10 * (i % 2), "#4fae3a"),
                  circle(w * x + 40, h * 0.48, 60, "#63c24c")]
    items += _flowers_row(h * 0.8, 1.6, 12, w)
    return svg(w, h, items)


def menu_title(cfg):
    w, h = cfg["title_size"]
    items = [rect(20, 60, w - 40, h - 120, "#ffffff", 60, "#ffb300", 10),
             text(w / 2, h / 2 + 42, cfg["title"], 120, "#ff7a2a", stroke="#ffffff", sw=6),
             _inner(apple, 45, 110, 1.6), _inner(sunflower, w - 205, 100, 1.7)]
    return svg(w, h, items)


def app_icon(cfg):
    s = cfg["app_icon"]
    items = [grad("bg", "#ffd54f", "#ff9f1c"), rect(0, 0, 100, 100, "url(#bg)", 22),
             _school(14, 40, 0.9), _inner(sunflower, 60, 6, 0.36)]
    items += [ellipse(30, 30, 12, 13, "#f2c9a0"), path("M 18 28 Q 18 14 30 14 Q 42 14 42 28 "
                                                       "Q 36 22 30 23 Q 24 22 18 28 Z", "#5a3418")]
    items += face(30, 32, 1.1)
    return svg(s, s, items, "0 0 100 100")


# -- the whole set ----------------------------------------------------------------------------

def all_pictures(cfg, wardrobe, teacher):
    """(relative path without extension, svg text, png size or None) for every picture."""
    out = []
    b = cfg["buttons"]
    for name in b["list"]:
        out.append(("buttons/" + name, globals()["button_" + name](b)))
    ic = cfg["icons"]
    for style in wardrobe["hair"]:
        out.append(("icons/hair_" + style.lower(), icon_hair(ic, style, teacher["hair"],
                                                             teacher["skin"])))
    for style, v in wardrobe["shirt"].items():
        out.append(("icons/shirt_" + style.lower(), icon_shirt(ic, style, v["color"], v["trim"])))
    for style, v in wardrobe["pants"].items():
        out.append(("icons/pants_" + style.lower(), icon_pants(ic, style, v["color"])))
    for style, v in wardrobe["shoes"].items():
        out.append(("icons/shoes_" + style.lower(), icon_shoes(ic, style, v["color"], v["sole"])))
    for style, v in wardrobe["accessory"].items():
        out.append(("icons/accessory_" + style.lower(), icon_accessory(ic, style, v["color"])))
    q = cfg["quiz"]
    for name in q["flowers"] + q["others"]:
        out.append(("quiz/" + name, QUIZ[name](q)))
    pz = cfg["puzzles"]
    for name in pz["list"]:
        out.append(("puzzles/" + name, PUZZLES[name](pz)))
    a = cfg["ads"]
    out.append(("ads/banner", ad_banner(a["banner"])))
    out.append(("ads/big", ad_big(a["big"])))
    for kind in a["icons"]["list"]:
        out.append(("ads/icon_" + kind, ad_icon(a["icons"], kind)))
    m = cfg["menu"]
    out.append(("menu/background", menu_background(m)))
    out.append(("menu/title", menu_title(m)))
    out.append(("menu/app_icon", app_icon(m)))
    # Pictures drawn by hand as SVG (tools/artgen/drawn/<folder>/<name>.svg) go through the
    # same rendering, so every picture of the game is remade by this tool.
    drawn = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drawn")
    for folder in sorted(os.listdir(drawn)) if os.path.isdir(drawn) else []:
        for name in sorted(os.listdir(os.path.join(drawn, folder))):
            if name.endswith(".svg"):
                with open(os.path.join(drawn, folder, name), encoding="utf-8") as f:
                    out.append((folder + "/" + name[:-4], f.read()))
    return out


def render(svg_path, png_path):
    subprocess.run(["rsvg-convert", "-o", png_path, svg_path], check=True)


def make(out_dir, cfg, wardrobe, teacher):
    """Writes every SVG and its PNG; puzzle pieces are rendered from a narrowed copy of the
    puzzle's SVG (kept out of the tree: the picture's SVG is their source)."""
    written = []
    pz = cfg["puzzles"]
    for rel, text_ in all_pictures(cfg, wardrobe, teacher):
        svg_path = os.path.join(out_dir, rel + ".svg")
        os.makedirs(os.path.dirname(svg_path), exist_ok=True)
        with open(svg_path, "w", encoding="utf-8") as f:
            f.write(text_)
        render(svg_path, os.path.join(out_dir, rel + ".png"))
        written.append(rel)
        if rel.startswith("puzzles/"):
            with tempfile.TemporaryDirectory() as tmp:
                for r in range(pz["grid"]):
                    for c in range(pz["grid"]):
                        k = r * pz["grid"] + c
                        tmp_svg = os.path.join(tmp, "p.svg")
                        with open(tmp_svg, "w", encoding="utf-8") as f:
                            f.write(piece(text_, pz["size"], pz["grid"], r, c))
                        render(tmp_svg, os.path.join(out_dir, "%s_piece_%d.png" % (rel, k)))
    return written
