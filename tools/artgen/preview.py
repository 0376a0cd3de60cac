#!/usr/bin/env python3
"""Draws a .glb the way the game would (skinned, posed by a clip, morph weights applied) into
a PNG with a front, a side and a three-quarter view, for looking at models and clips without
building the game.

    python3 tools/artgen/preview.py MODEL.glb OUT.png [--clip Walk] [--time 0.25]
        [--meshes Body,Hair.Bob,...] [--weight 0.0] [--size 320]

It reads only what the file says (it shares no code with the writer), so it also checks that
the file means what the writer meant."""

import argparse
import json
import math
import struct
import subprocess
import sys
import tempfile
import os

_CT = {5126: ("f", 4), 5121: ("B", 1), 5123: ("H", 2), 5125: ("I", 4), 5120: ("b", 1),
       5122: ("h", 2)}
_N = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}


def read_glb(path):
    data = open(path, "rb").read()
    magic, version, total = struct.unpack_from("<III", data, 0)
    if magic != 0x46546C67 or version != 2 or total != len(data):
        raise ValueError("%s: not a glTF 2.0 binary" % path)
    jlen, jtype = struct.unpack_from("<II", data, 12)
    doc = json.loads(data[20:20 + jlen])
    off = 20 + jlen
    blen, btype = struct.unpack_from("<II", data, off)
    return doc, data[off + 8:off + 8 + blen]


def accessor(doc, binary, i):
    a = doc["accessors"][i]
    v = doc["bufferViews"][a["bufferView"]]
    fmt, size = _CT[a["componentType"]]
    n = _N[a["type"]]
    start = v.get("byteOffset", 0) + a.get("byteOffset", 0)
    vals = struct.unpack_from("<%d%s" % (a["count"] * n, fmt), binary, start)
    if a.get("normalized"):
        vals = [x / 255.0 for x in vals] if fmt == "B" else vals
    return [tuple(vals[k * n:(k + 1) * n]) for k in range(a["count"])] if n > 1 else list(vals)


def qmat(q):
    x, y, z, w = q
    return [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
            [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
            [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]


def trs(t, r, s):
    m = qmat(r)
    return [[m[i][0] * s[0], m[i][1] * s[1], m[i][2] * s[2], t[i]] for i in range(3)] + \
        [[0, 0, 0, 1]]


def mmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def col_major(v):
    return [[v[c * 4 + r] for c in range(4)] for r in range(4)]


def apply(m, p, w=1.0):
    return tuple(m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3] * w for i in range(3))


def sample(doc, binary, anim, t):
    out = {}
    for ch in anim["channels"]:
        s = anim["samplers"][ch["sampler"]]
        times = accessor(doc, binary, s["input"])
        vals = accessor(doc, binary, s["output"])
        t2 = min(max(t, times[0]), times[-1])
        k = 0
        while k + 1 < len(times) - 1 and times[k + 1] < t2:
            k += 1
        k1 = min(k + 1, len(times) - 1)
        f = 0.0 if k1 == k else (t2 - times[k]) / (times[k1] - times[k])
        f = min(max(f, 0.0), 1.0)
        v = tuple(a + (b - a) * f for a, b in zip(vals[k], vals[k1]))
        if ch["target"]["path"] == "rotation":
            l = math.sqrt(sum(c * c for c in v))
            v = tuple(c / l for c in v)
        out[(ch["target"]["node"], ch["target"]["path"])] = v
    return out


def world_matrices(doc, pose):
    nodes = doc["nodes"]
    parent = {}
    for i, n in enumerate(nodes):
        for c in n.get("children", []):
            parent[c] = i
    cache = {}

    def world(i):
        if i in cache:
            return cache[i]
        n = nodes[i]
        t = pose.get((i, "translation"), n.get("translation", [0, 0, 0]))
        r = pose.get((i, "rotation"), n.get("rotation", [0, 0, 0, 1]))
        s = n.get("scale", [1, 1, 1])
        m = trs(t, r, s)
        if i in parent:
            m = mmul(world(parent[i]), m)
        cache[i] = m
        return m

    return world


def triangles(doc, binary, world, wanted, weight):
    tris = []
    for ni, n in enumerate(doc["nodes"]):
        if "mesh" not in n:
            continue
        if wanted and n["name"] not in wanted:
            continue
        mesh = doc["meshes"][n["mesh"]]
        joint_m = None
        if "skin" in n:
            sk = doc["skins"][n["skin"]]
            ibm = [col_major(m) for m in accessor(doc, binary, sk["inverseBindMatrices"])]
            joint_m = [mmul(world(j), ibm[k]) for k, j in enumerate(sk["joints"])]
        node_m = world(ni)
        for prim in mesh["primitives"]:
            pos = accessor(doc, binary, prim["attributes"]["POSITION"])
            if prim.get("targets") and weight:
                d = accessor(doc, binary, prim["targets"][0]["POSITION"])
                pos = [tuple(p[k] + weight * q[k] for k in range(3)) for p, q in zip(pos, d)]
            if joint_m is not None:
                js = accessor(doc, binary, prim["attributes"]["JOINTS_0"])
                ws = accessor(doc, binary, prim["attributes"]["WEIGHTS_0"])
                out = []
                for p, j, w in zip(pos, js, ws):
                    acc = [0.0, 0.0, 0.0]
                    for jj, ww in zip(j, w):
                        if ww:
                            q = apply(joint_m[jj], p)
                            for k in range(3):
                                acc[k] += q[k] * ww
                    out.append(tuple(acc))
                pos = out
            else:
                pos = [apply(node_m, p) for p in pos]
            color = [1, 1, 1]
            if "material" in prim:
                color = doc["materials"][prim["material"]]["pbrMetallicRoughness"].get(
                    "baseColorFactor", [1, 1, 1, 1])[:3]
            idx = accessor(doc, binary, prim["indices"])
            for k in range(0, len(idx), 3):
                tris.append((pos[idx[k]], pos[idx[k + 1]], pos[idx[k + 2]], color))
    return tris


def render(tris, size, yaw, floor=True):
    """Orthographic view from the model's front (+Z) turned by yaw degrees about Y."""
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))

    def view(p):
        # Camera on +Z looking at -Z: screen x is the model's -X (its right side on our left).
        x = -(p[0] * c - p[2] * s)
        z = p[0] * s + p[2] * c
        return x, p[1], z

    vt = [(view(a), view(b), view(d), col) for a, b, d, col in tris]
    ys = [p[1] for t in vt for p in t[:3]]
    xs = [p[0] for t in vt for p in t[:3]]
    lo_y, hi_y = (min(min(ys), 0.0) if floor else min(ys)), max(ys)
    span = max(hi_y - lo_y, max(xs) - min(xs)) * 1.08
    cx = (max(xs) + min(xs)) / 2
    cy = (hi_y + lo_y) / 2
    k = size / span
    img = [[(0.86, 0.90, 0.95)] * size for _ in range(size)]
    zb = [[-1e9] * size for _ in range(size)]
    light = (0.35, 0.75, 0.55)
    for a, b, d, col in vt:
        ux, uy, uz = b[0] - a[0], b[1] - a[1], b[2] - a[2]
        vx, vy, vz = d[0] - a[0], d[1] - a[1], d[2] - a[2]
        # The screen mirrors x, so a front face (counter-clockwise in the file) turns
        # clockwise here: its normal is the negated cross product, pointing to the viewer.
        n = (-(uy * vz - uz * vy), -(uz * vx - ux * vz), -(ux * vy - uy * vx))
        nl = math.sqrt(sum(q * q for q in n)) or 1
        n = tuple(q / nl for q in n)
        if n[2] < -0.05:
            continue  # back face
        shade = 0.45 + 0.55 * max(0.0, n[0] * light[0] + n[1] * light[1] + n[2] * light[2])
        pc = tuple(min(1.0, q * shade) for q in col)
        pts = [((p[0] - cx) * k + size / 2, size / 2 - (p[1] - cy) * k, p[2]) for p in (a, b, d)]
        minx = max(int(min(p[0] for p in pts)), 0)
        maxx = min(int(max(p[0] for p in pts)) + 1, size - 1)
        miny = max(int(min(p[1] for p in pts)), 0)
        maxy = min(int(max(p[1] for p in pts)) + 1, size - 1)
        (x0, y0, z0), (x1, y1, z1), (x2, y2, z2) = pts
        den = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2)
        if abs(den) < 1e-12:
            continue
        for py in range(miny, maxy + 1):
            for px in range(minx, maxx + 1):
                fx, fy = px + 0.5, py + 0.5
                w0 = ((y1 - y2) * (fx - x2) + (x2 - x1) * (fy - y2)) / den
                w1 = ((y2 - y0) * (fx - x2) + (x0 - x2) * (fy - y2)) / den
                w2 = 1 - w0 - w1
                if w0 < 0 or w1 < 0 or w2 < 0:
                    continue
                z = w0 * z0 + w1 * z1 + w2 * z2
                if z > zb[py][px]:
                    zb[py][px] = z
                    img[py][px] = pc
    return img


def main(argv=None):
    ap = argparse.ArgumentParser()
    ap.add_argument("model")
    ap.add_argument("out")
    ap.add_argument("--clip")
    ap.add_argument("--time", type=float, default=0.0)
    ap.add_argument("--meshes", default="")
    ap.add_argument("--weight", type=float, default=0.0)
    ap.add_argument("--size", type=int, default=320)
    ap.add_argument("--views", default="0,90,35")
    a = ap.parse_args(argv)
    doc, binary = read_glb(a.model)
    pose = {}
    if a.clip:
        anims = [x for x in doc.get("animations", []) if x["name"] == a.clip]
        if not anims:
            sys.exit("no clip %s" % a.clip)
        pose = sample(doc, binary, anims[0], a.time)
    wanted = set(filter(None, a.meshes.split(",")))
    if not wanted:
        ex = doc.get("extras", {}).get("outfit")
        if ex:
            wanted = {"Body"} | {"%s.%s" % (k.capitalize(), v) for k, v in ex.items()}
    tris = triangles(doc, binary, world_matrices(doc, pose), wanted, a.weight)
    views = [render(tris, a.size, float(v)) for v in a.views.split(",")]
    w, h = a.size * len(views), a.size
    rows = bytearray()
    for y in range(h):
        for v in views:
            for px in v[y]:
                rows += bytes(int(c * 255) for c in px)
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "p.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h) + bytes(rows))
        subprocess.run(["convert", ppm, a.out], check=True)


if __name__ == "__main__":
    main()
