"""A small glTF 2.0 binary writer: buffers, accessors, meshes, materials, nodes, skins,
morph targets and animations, laid out so the same input always gives the same bytes."""

import json
import struct

FLOAT = 5126
UBYTE = 5121
USHORT = 5123
UINT = 5125
ARRAY_BUFFER = 34962
ELEMENT_ARRAY_BUFFER = 34963

_COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}
_FORMAT = {FLOAT: "f", UBYTE: "B", USHORT: "H", UINT: "I"}


def _f32(v):
    # The shortest text that reads back as the stored float32, so min/max in the JSON equal
    # the stored values exactly and stay short.
    want = struct.pack("<f", v)
    for digits in range(6, 10):
        r = float("%.*g" % (digits, v))
        if struct.pack("<f", r) == want:
            return r + 0.0
    return struct.unpack("<f", want)[0]


def _num(v):
    # Short, stable text for a float: 6 significant digits are enough for colours and
    # transforms, and the same value always prints the same.
    if isinstance(v, int):
        return v
    r = float("%.6g" % v)
    if r == 0:
        return 0.0
    return r


class Gltf:
    def __init__(self, generator="schoolday artgen"):
        self.doc = {
            "asset": {"version": "2.0", "generator": generator},
            "scene": 0,
            "scenes": [{"nodes": []}],
            "nodes": [],
            "meshes": [],
            "materials": [],
            "accessors": [],
            "bufferViews": [],
            "buffers": [],
        }
        self.bin = bytearray()
        self._materials = {}
        # Indices share one buffer view and animation data another, which keeps the JSON small;
        # vertex attributes get a view each (shared ones would need a byte stride).
        self._chunks = {ARRAY_BUFFER: bytearray(), ELEMENT_ARRAY_BUFFER: bytearray(),
                        None: bytearray()}
        self._view_of = {}
        self._vertex_views = []  # (view index, offset in the vertex chunk, length)

    # -- raw data -----------------------------------------------------------------------------

    def _view(self, data, target=None):
        chunk = self._chunks[target]
        while len(chunk) % 4:
            chunk.append(0)
        offset = len(chunk)
        chunk += data
        if target == ARRAY_BUFFER:
            self._vertex_views.append((len(self.doc["bufferViews"]), offset, len(data)))
            self.doc["bufferViews"].append({})
            return self._vertex_views[-1][0], 0
        if target not in self._view_of:
            self._view_of[target] = len(self.doc["bufferViews"])
            self.doc["bufferViews"].append({"target": target})
        return self._view_of[target], offset

    def accessor(self, values, kind, ctype=FLOAT, target=ARRAY_BUFFER, normalized=False,
                 minmax=False):
        """values: a flat list for SCALAR, else a list of tuples."""
        n = _COMPONENTS[kind]
        flat = list(values) if n == 1 else [c for v in values for c in v]
        count = len(flat) // n
        fmt = "<%d%s" % (len(flat), _FORMAT[ctype])
        data = struct.pack(fmt, *flat)
        view, offset = self._view(data, target)
        acc = {"bufferView": view, "componentType": ctype, "count": count, "type": kind}
        if offset:
            acc["byteOffset"] = offset
        if normalized:
            acc["normalized"] = True
        if minmax:
            rows = [flat[i * n:(i + 1) * n] for i in range(count)]
            conv = _f32 if ctype == FLOAT else int
            acc["min"] = [conv(min(r[k] for r in rows)) for k in range(n)]
            acc["max"] = [conv(max(r[k] for r in rows)) for k in range(n)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    # -- materials ----------------------------------------------------------------------------

    def material(self, name, color, metallic=0.0, roughness=0.85):
        if name in self._materials:
            return self._materials[name]
        rgba = list(color) + [1.0] * (4 - len(color))
        mat = {"name": name,
               "pbrMetallicRoughness": {"baseColorFactor": [_num(c) for c in rgba],
                                        "metallicFactor": _num(metallic),
                                        "roughnessFactor": _num(roughness)}}
        if rgba[3] < 1.0:
            mat["alphaMode"] = "BLEND"
        self.doc["materials"].append(mat)
        self._materials[name] = len(self.doc["materials"]) - 1
        return self._materials[name]

    # -- meshes -------------------------------------------------------------------------------

    def mesh(self, name, mesh, skinned=False, morphs=None):
        """mesh: a geometry.Mesh. One primitive per material it uses. morphs: list of
        (name, [position deltas per vertex of `mesh`])."""
        prims = []
        for mat_name, color, verts, tris in mesh.by_material():
            idx = verts  # list of vertex indices into mesh arrays, in primitive order
            pos = [mesh.pos[i] for i in idx]
            nrm = [mesh.nrm[i] for i in idx]
            attrs = {"POSITION": self.accessor(pos, "VEC3", minmax=True),
                     "NORMAL": self.accessor(nrm, "VEC3")}
            if skinned:
                attrs["JOINTS_0"] = self.accessor([mesh.joints[i] for i in idx], "VEC4", UBYTE)
                attrs["WEIGHTS_0"] = self.accessor([mesh.weights[i] for i in idx], "VEC4", UBYTE,
                                                   normalized=True)
            ctype = USHORT if len(idx) < 65536 else UINT
            prim = {"attributes": attrs,
                    "indices": self.accessor(tris, "SCALAR", ctype, ELEMENT_ARRAY_BUFFER),
                    "material": self.material(mat_name, color), "mode": 4}
            if morphs:
                prim["targets"] = [
                    {"POSITION": self.accessor([d[i] for i in idx], "VEC3", minmax=True)}
                    for _, d in morphs]
            prims.append(prim)
        m = {"name": name, "primitives": prims}
        if morphs:
            m["weights"] = [0.0] * len(morphs)
            m["extras"] = {"targetNames": [n for n, _ in morphs]}
        self.doc["meshes"].append(m)
        return len(self.doc["meshes"]) - 1

    # -- nodes --------------------------------------------------------------------------------

    def node(self, name, parent=None, translation=None, rotation=None, scale=None, mesh=None,
             skin=None, extras=None):
        n = {"name": name}
        if translation is not None and any(abs(c) > 1e-9 for c in translation):
            n["translation"] = [_num(c) for c in translation]
        if rotation is not None and any(abs(a - b) > 1e-9 for a, b in zip(rotation, (0, 0, 0, 1))):
            n["rotation"] = [_num(c) for c in rotation]
        if scale is not None and any(abs(c - 1) > 1e-9 for c in scale):
            n["scale"] = [_num(c) for c in scale]
        if mesh is not None:
            n["mesh"] = mesh
        if skin is not None:
            n["skin"] = skin
        if extras:
            n["extras"] = extras
        self.doc["nodes"].append(n)
        i = len(self.doc["nodes"]) - 1
        if parent is None:
            self.doc["scenes"][0]["nodes"].append(i)
        else:
            self.doc["nodes"][parent].setdefault("children", []).append(i)
        return i

    def skin(self, name, joints, inverse_binds, skeleton):
        acc = self.accessor(inverse_binds, "MAT4", target=None)
        self.doc.setdefault("skins", []).append(
            {"name": name, "joints": joints, "inverseBindMatrices": acc, "skeleton": skeleton})
        return len(self.doc["skins"]) - 1

    def animation(self, name, channels, extras=None):
        """channels: list of (node, path, times, values) with values as tuples."""
        samplers, chans = [], []
        inputs = {}
        for node, path, times, values in channels:
            kind = "VEC4" if path == "rotation" else "VEC3"
            key = tuple(times)
            if key not in inputs:  # channels sampled at the same times share one input
                inputs[key] = self.accessor(times, "SCALAR", target=None, minmax=True)
            inp = inputs[key]
            out = self.accessor(values, kind, target=None)
            samplers.append({"input": inp, "output": out, "interpolation": "LINEAR"})
            chans.append({"sampler": len(samplers) - 1, "target": {"node": node, "path": path}})
        a = {"name": name, "channels": chans, "samplers": samplers}
        if extras:
            a["extras"] = extras
        self.doc.setdefault("animations", []).append(a)

    # -- output -------------------------------------------------------------------------------

    def to_bytes(self):
        base = len(self.bin)
        self.bin += self._chunks[ARRAY_BUFFER]
        for view, offset, length in self._vertex_views:
            self.doc["bufferViews"][view] = {"buffer": 0, "byteOffset": base + offset,
                                             "byteLength": length, "target": ARRAY_BUFFER}
        for target in (ELEMENT_ARRAY_BUFFER, None):
            if target not in self._view_of:
                continue
            chunk = self._chunks[target]
            while len(self.bin) % 4:
                self.bin.append(0)
            view = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(chunk)}
            if target is not None:
                view["target"] = target
            self.doc["bufferViews"][self._view_of[target]] = view
            self.bin += chunk
        while len(self.bin) % 4:
            self.bin.append(0)
        doc = dict(self.doc)
        doc["buffers"] = [{"byteLength": len(self.bin)}]
        for k in ("materials", "meshes"):
            if not doc[k]:
                del doc[k]
        text = json.dumps(doc, separators=(",", ":"), ensure_ascii=True).encode("ascii")
        while len(text) % 4:
            text += b" "
        total = 12 + 8 + len(text) + 8 + len(self.bin)
        out = bytearray(struct.pack("<III", 0x46546C67, 2, total))
        out += struct.pack("<II", len(text), 0x4E4F534A) + text
        out += struct.pack("<II", len(self.bin), 0x004E4942) + self.bin
        return bytes(out)
