#!/usr/bin/env python3
"""Writes the day's world as templates: content/templates/Home.yaml, Street.yaml, School.yaml
and Mall.yaml. The places are described below as rooms (floor, walls with door gaps, colliders)
and props (models of content/assets/models placed by name); edit the description and run
`python3 tools/world/world.py` (or `make world`) to rewrite the files. The same description
always writes the same bytes.

Coordinates are the engine's: metres, +X right, +Y up, +Z forward. Each place's template root
sits at the world origin; positions below are world positions.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")

WALL_H = 3.0
WALL_T = 0.2

# What each prop model holds: the meshes to draw, and a box collider (centre, size) around the
# solid part, in the prop's own space. None: walk-through (small things).
PROPS = {
    "bed": (["Frame", "Mattress", "Pillow", "Blanket"], ([0, 0.3, 0], [1.6, 0.6, 2.2])),
    "sink": (["Cabinet", "Basin", "Tap", "Mirror"], ([0, 0.45, 0], [0.8, 0.9, 0.5])),
    "toothbrush": (["Handle", "Bristles"], None),
    "wardrobe": (["Body", "Door.L", "Door.R"], ([0, 1.0, 0], [1.4, 2.0, 0.6])),
    "table": (["Top", "Legs"], ([0, 0.375, 0], [1.6, 0.75, 0.9])),
    "chair": (["Seat", "Back", "Legs"], None),
    "plate": (["Plate", "Food"], None),
    "school_desk": (["Top", "Frame"], ([0, 0.35, 0], [1.0, 0.7, 0.6])),
    "computer": (["Monitor", "Screen", "Keyboard", "Mouse"], None),
    "board": (["Board", "Frame"], None),
    "ceiling_fan": (["Mount", "Blades"], None),
    "litter": (["Can", "Paper", "Bottle"], None),
    "broom": (["Handle", "Head"], None),
    "bus_stop": (["Shelter", "Roof", "Bench", "Sign"], ([0, 1.2, 0], [3.0, 2.4, 1.2])),
    "shop_counter": (["Counter", "Top", "Register"], ([0, 0.5, 0], [2.0, 1.0, 0.8])),
    "tree": (["Trunk", "Crown"], ([0, 1.5, 0], [0.6, 3.0, 0.6])),
    "fence": (["Posts", "Rails"], ([0, 0.5, 0], [2.0, 1.0, 0.1])),
}


def f(x):
    """A number as the files write it: short, and the same on every machine."""
    s = ("%.3f" % x).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def vec(v):
    return "[" + ", ".join(f(x) for x in v) + "]"


class Place:
    def __init__(self, name, comment):
        self.name = name
        self.comment = comment
        self.groups = {}  # group name -> list of object dicts (in order)
        self.order = []

    def add(self, group, obj):
        if group not in self.groups:
            self.groups[group] = []
            self.order.append(group)
        self.groups[group].append(obj)
        return obj

    # A solid box: drawn with a material, with a collider unless told otherwise.
    def box(self, group, name, centre, size, material, collider=True, rotation=None):
        comps = [{"type": "MeshRenderer", "mesh": "Box", "sharedMaterials": ["materials/%s.yaml" % material]}]
        if collider:
            comps.append({"type": "BoxCollider"})
        return self.add(group, {"name": name, "position": centre, "rotation": rotation,
                                "scale": size, "components": comps})

    # Ground casts no shadow: nothing lies under it, and the centimetre steps between a road, its
    # lane and the verge would only draw the shadow map's jagged edges along them.
    def plane(self, group, name, centre, size, material):
        comps = [{"type": "MeshRenderer", "mesh": "Box", "sharedMaterials": ["materials/%s.yaml" % material],
                  "shadowCastingMode": "Off"},
                 {"type": "BoxCollider"}]
        # Floors are thin boxes whose top is at the given height.
        c = [centre[0], centre[1] - 0.05, centre[2]]
        return self.add(group, {"name": name, "position": c, "scale": [size[0], 0.1, size[1]],
                                "components": comps})

    # A wall from (x0, z0) to (x1, z1) along one axis, with gaps [(at, width)] measured along it.
    def wall(self, group, name, a, b, gaps=(), material="wall", height=WALL_H, y=0.0):
        (x0, z0), (x1, z1) = a, b
        along_x = abs(z1 - z0) < 1e-6
        start, end = (x0, x1) if along_x else (z0, z1)
        if start > end:
            start, end = end, start
        cuts = sorted((g - w / 2, g + w / 2) for g, w in gaps)
        pieces, cur = [], start
        for lo, hi in cuts:
            if lo > cur + 0.05:
                pieces.append((cur, lo))
            cur = max(cur, hi)
        if end > cur + 0.05:
            pieces.append((cur, end))
        for i, (lo, hi) in enumerate(pieces):
            mid, length = (lo + hi) / 2, hi - lo
            if along_x:
                centre, size = [mid, y + height / 2, z0], [length, height, WALL_T]
            else:
                centre, size = [x0, y + height / 2, mid], [WALL_T, height, length]
            self.box(group, "%s %d" % (name, i + 1) if len(pieces) > 1 else name, centre, size, material)
        # Lintels over door gaps, so a doorway reads as a door.
        for lo, hi in cuts:
            mid, length = (lo + hi) / 2, hi - lo
            if height <= 2.4:
                continue
            if along_x:
                centre, size = [mid, y + (height + 2.3) / 2, z0], [length, height - 2.3, WALL_T]
            else:
                centre, size = [x0, y + (height + 2.3) / 2, mid], [WALL_T, height - 2.3, length]
            self.box(group, "%s lintel %s" % (name, f(mid)), centre, size, material, collider=False)

    # A room: floor and four walls; gaps per side: {"south": [(x, w)], ...}.
    def room(self, group, name, x0, z0, x1, z1, floor, gaps=None, walls="wall", skip=()):
        gaps = gaps or {}
        self.plane(group, name + " Floor", [(x0 + x1) / 2, 0.0, (z0 + z1) / 2], [x1 - x0, z1 - z0], floor)
        sides = {
            "south": ((x0, z0), (x1, z0)),
            "north": ((x0, z1), (x1, z1)),
            "west": ((x0, z0), (x0, z1)),
            "east": ((x1, z0), (x1, z1)),
        }
        for side, (a, b) in sides.items():
            if side in skip:
                continue
            self.wall(group, "%s %s Wall" % (name, side.capitalize()), a, b, gaps.get(side, ()), walls)

    # A model prop: one child per mesh, and a collider around its solid part.
    def prop(self, group, name, model, position, yaw=0.0, meshes=None, collider=True):
        parts, box = PROPS[model]
        children = [{"name": m, "components": [{"type": "MeshRenderer", "model": "models/%s.glb" % model,
                                                 "mesh": m}]} for m in (meshes or parts)]
        comps = []
        if collider and box:
            comps.append({"type": "BoxCollider", "center": box[0], "size": box[1]})
        return self.add(group, {"name": name, "position": position, "rotation": [0, yaw, 0] if yaw else None,
                                "components": comps, "children": children})

    def marker(self, group, name, position, yaw=0.0):
        """An empty object that marks a place: a spawn point, a target, a seat."""
        return self.add(group, {"name": name, "position": position, "rotation": [0, yaw, 0] if yaw else None})

    def write(self):
        lines = ["# %s" % line if line else "#" for line in self.comment.strip().split("\n")]
        lines.insert(0, "# Written by tools/world/world.py; edit the description there and run it again.")
        lines.append("name: %s" % self.name)
        lines.append("children:")
        for group in self.order:
            lines.append("  - name: %s" % group)
            lines.append("    children:")
            for obj in self.groups[group]:
                emit(lines, obj, 6)
        path = os.path.join(CONTENT, "templates", self.name + ".yaml")
        with open(path, "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")
        return path


def spin_blades(fan):
    """A ceiling fan whose blades turn about the vertical."""
    blades = next(child for child in fan["children"] if child["name"] == "Blades")
    blades["components"].append({"type": "Fan", "speed": 220, "y": True})
    return fan


def value(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, (int, float)):
        return f(v)
    if isinstance(v, list) and all(isinstance(x, (int, float)) for x in v):
        return vec(v)
    if isinstance(v, list):
        return "[" + ", ".join(value(x) for x in v) + "]"
    if isinstance(v, dict):
        return "{" + ", ".join("%s: %s" % (k, value(x)) for k, x in v.items()) + "}"
    s = str(v)
    return '"%s"' % s if (" " in s or ":" in s or s.startswith("#")) else s


def emit(lines, obj, indent):
    pad = " " * indent
    lines.append("%s- name: %s" % (pad, value(obj["name"])))
    for key in ("tag", "layer", "active", "position", "rotation", "scale"):
        if obj.get(key) is not None:
            lines.append("%s  %s: %s" % (pad, key, value(obj[key])))
    comps = obj.get("components") or []
    if comps:
        lines.append("%s  components:" % pad)
        for c in comps:
            lines.append("%s    - %s" % (pad, value(c)))
    kids = obj.get("children") or []
    if kids:
        lines.append("%s  children:" % pad)
        for k in kids:
            emit(lines, k, indent + 4)


# ---------------------------------------------------------------------------------------------
# The places.

def home():
    p = Place("Home", """
The teacher's home: bedroom and bathroom at the back, the kitchen and dining room at the
front, the front door onto the street (south, z = 0). Spots/ holds the places the chapters
walk to and start from.""")
    # Outer shell: x -8..8, z 0..12.
    p.room("Rooms", "House", -8, 0, 8, 12, "floor_wood", gaps={"south": [(0, 1.2)]})
    # The back rooms behind a wall at z = 6 with a door into each.
    p.wall("Rooms", "Hall Wall", (-8, 6), (8, 6), gaps=[(-4, 1.2), (4, 1.2)])
    p.wall("Rooms", "Bathroom Wall", (1, 6), (1, 12))
    p.plane("Rooms", "Bathroom Tiles", [4.5, 0.02, 9], [6.8, 5.8], "tile")
    p.box("Rooms", "Roof", [0, WALL_H + 0.1, 6], [16.4, 0.2, 12.4], "roof", collider=False)
    # Bedroom.
    p.prop("Furniture", "Bed", "bed", [-6, 0, 10], yaw=180)
    p.prop("Furniture", "Wardrobe", "wardrobe", [-1.2, 0, 11.5], yaw=180)
    # Bathroom.
    p.prop("Furniture", "Sink", "sink", [4.5, 0, 11.6], yaw=180)
    p.prop("Furniture", "Toothbrush", "toothbrush", [4.9, 0.95, 11.5], collider=False)
    # Kitchen and dining room.
    p.prop("Furniture", "Table", "table", [3, 0, 3])
    p.prop("Furniture", "Chair Teacher", "chair", [3, 0, 1.9], yaw=0, collider=False)
    p.prop("Furniture", "Chair Parent", "chair", [3, 0, 4.1], yaw=180, collider=False)
    p.prop("Furniture", "Plate Teacher", "plate", [3, 0.76, 2.5], collider=False)
    p.prop("Furniture", "Plate Parent", "plate", [3, 0.76, 3.5], collider=False)
    p.box("Furniture", "Kitchen Counter", [-6, 0.45, 0.6], [3.5, 0.9, 0.8], "wood")
    p.box("Furniture", "Fridge", [-7.4, 0.9, 2.2], [0.8, 1.8, 0.8], "metal")
    # Outside.
    p.plane("Garden", "Lawn", [0, -0.01, -1], [40, 6], "ground")
    p.prop("Garden", "Tree West", "tree", [-11, 0, 3])
    p.prop("Garden", "Tree East", "tree", [11, 0, 8])
    # Where the chapters start and the steps lead.
    p.marker("Spots", "Bedside", [-4.6, 0, 10], yaw=-90)
    p.marker("Spots", "Bed Foot", [-6, 0, 8.2], yaw=0)
    p.marker("Spots", "Bathroom Door", [4, 0, 5])
    p.marker("Spots", "Sink Front", [4.5, 0, 10.8], yaw=0)
    p.marker("Spots", "Table Seat", [3, 0, 1.9], yaw=0)
    p.marker("Spots", "Parent Seat", [3, 0, 4.1], yaw=180)
    p.marker("Spots", "Kitchen", [-5, 0, 1.8], yaw=90)
    p.marker("Spots", "Wardrobe Front", [-1.2, 0, 10.6], yaw=0)
    p.marker("Spots", "Front Door", [0, 0, -0.8], yaw=180)
    return p


ROAD_Z0, ROAD_Z1 = -12.0, -5.0
SCHOOL_X = 90.0


def street():
    p = Place("Street", """
The street between home and school: a road along x, the pavement on the home side, a cycle
lane on the far side, bus stops at home and at school, and trees along the way.""")
    length0, length1 = -30.0, 140.0
    mid, span = (length0 + length1) / 2, length1 - length0
    p.plane("Road", "Road", [mid, 0, (ROAD_Z0 + ROAD_Z1) / 2 + 1], [span, ROAD_Z1 - ROAD_Z0 - 2], "road")
    p.plane("Road", "Cycle Lane", [mid, 0.01, ROAD_Z0 + 0.5], [span, 1.0], "cycle_lane")
    p.plane("Road", "Pavement", [mid, 0.05, ROAD_Z1 + 0.5], [span, 1.0], "pavement")
    p.plane("Road", "Verge", [mid, -0.02, ROAD_Z0 - 4], [span, 6], "ground")
    # The land everything stands on, a little below the places' own floors.
    p.plane("Land", "Land", [30, -0.06, 10], [260, 110], "ground")
    for i, x in enumerate(range(-20, 131, 15)):
        p.box("Road", "Line %d" % (i + 1), [x, 0.005, (ROAD_Z0 + ROAD_Z1) / 2 + 0.5], [3, 0.01, 0.15],
              "road_line", collider=False)
    for i, x in enumerate(range(-25, 136, 20)):
        p.prop("Trees", "Tree %d" % (i + 1), "tree", [x + 5, 0, ROAD_Z0 - 3])
    p.prop("Stops", "Home Stop", "bus_stop", [14, 0, ROAD_Z1 + 1.6], yaw=180)
    p.prop("Stops", "School Stop", "bus_stop", [SCHOOL_X - 6, 0, ROAD_Z1 + 1.6], yaw=180)
    p.marker("Spots", "Home Stop Wait", [14, 0, ROAD_Z1 + 0.6], yaw=180)
    p.marker("Spots", "School Stop Wait", [SCHOOL_X - 6, 0, ROAD_Z1 + 0.6], yaw=0)
    p.marker("Spots", "Cycle Start", [2, 0, ROAD_Z0 + 0.5], yaw=90)
    p.marker("Spots", "Cycle End", [SCHOOL_X + 8, 0, ROAD_Z0 + 0.5], yaw=90)
    # Where the bicycle is put for the ride: its wheels' centres above the lane.
    p.marker("Spots", "Cycle Mount", [2, 0.45, ROAD_Z0 + 0.5], yaw=90)
    p.marker("Spots", "Home Gate", [0, 0, -2.5], yaw=180)
    p.marker("Spots", "Bus Start", [-20, 0, (ROAD_Z0 + ROAD_Z1) / 2 + 1.5], yaw=90)
    p.marker("Spots", "Bus Home", [14, 0, (ROAD_Z0 + ROAD_Z1) / 2 + 1.5], yaw=90)
    p.marker("Spots", "Bus School", [SCHOOL_X - 6, 0, (ROAD_Z0 + ROAD_Z1) / 2 + 1.5], yaw=90)
    return p


def school():
    x0 = SCHOOL_X
    p = Place("School", """
The school beyond the road: the gate in the fence, the school ground, and the building along
its north side with the classroom, the computer lab and the cafeteria, each with its door onto
the ground.""")
    # Fence with the gate at x0 + 15.
    gate = x0 + 15
    for i, x in enumerate(range(int(x0), int(x0 + 40), 2)):
        if abs(x + 1 - gate) < 2.5:
            continue
        p.prop("Grounds", "Fence %d" % (i + 1), "fence", [x + 1, 0, -4])
    p.marker("Grounds", "Gate", [gate, 0, -4])
    p.plane("Grounds", "School Ground", [x0 + 20, 0, 8], [40, 24], "school_ground")
    for i, (x, z) in enumerate([(x0 + 3, 2), (x0 + 37, 2), (x0 + 3, 16), (x0 + 37, 16)]):
        p.prop("Grounds", "Tree %d" % (i + 1), "tree", [x, 0, z])
    # The building: z 20..32, three rooms side by side.
    rooms = [("Classroom", x0, x0 + 14), ("Computer Lab", x0 + 14, x0 + 26), ("Cafeteria", x0 + 26, x0 + 40)]
    for name, a, b in rooms:
        p.room("Building", name, a, 20, b, 32, "floor_school", gaps={"south": [((a + b) / 2, 1.6)]},
               skip=("west",) if a > x0 else ())
    p.box("Building", "Roof", [x0 + 20, WALL_H + 0.1, 26], [40.4, 0.2, 12.4], "roof", collider=False)
    # Classroom: five rows of desks facing the board on the north wall.
    cx = x0 + 7
    p.prop("Classroom", "Board", "board", [cx, 0, 31.85], yaw=180)
    p.prop("Classroom", "Teacher Desk", "school_desk", [cx, 0, 29.5], yaw=180)
    for r in range(3):
        for c in range(4):
            p.prop("Classroom", "Desk %d" % (r * 4 + c + 1), "school_desk", [cx - 4.5 + c * 3, 0, 22.8 + r * 2.2])
    spin_blades(p.prop("Classroom", "Fan", "ceiling_fan", [cx, WALL_H, 26], collider=False))
    p.marker("Classroom", "Front", [cx, 0, 28.4], yaw=180)
    # Computer lab: computers on grown-up tables along the walls, each facing its chair, the
    # keyboard near the table's front edge, where the hands of someone typing in the chair come.
    lx = x0 + 20
    for i in range(6):
        x, z = lx - 4 + (i % 3) * 4, 24 + (i // 3) * 5
        p.prop("Computer Lab", "Desk %d" % (i + 1), "table", [x, 0, z])
        p.prop("Computer Lab", "Computer %d" % (i + 1), "computer", [x, 0.75, z - 0.12], yaw=180,
               collider=False)
        p.prop("Computer Lab", "Chair %d" % (i + 1), "chair", [x, 0, z - 0.84], collider=False)
        p.marker("Computer Lab", "Seat %d" % (i + 1), [x, 0, z - 0.84], yaw=0)
    # Cafeteria: the counter and tables.
    fx = x0 + 33
    p.prop("Cafeteria", "Counter", "shop_counter", [fx, 0, 30.5], yaw=180)
    p.marker("Cafeteria", "Counter Front", [fx, 0, 29.2], yaw=0)
    for i in range(4):
        x, z = fx - 3 + (i % 2) * 6, 23.5 + (i // 2) * 3.2
        p.prop("Cafeteria", "Table %d" % (i + 1), "table", [x, 0, z])
        p.prop("Cafeteria", "Chair %d" % (i + 1), "chair", [x, 0, z - 1.0], collider=False)
        p.marker("Cafeteria", "Seat %d" % (i + 1), [x, 0, z - 1.0], yaw=0)
    spin_blades(p.prop("Cafeteria", "Fan", "ceiling_fan", [fx, WALL_H, 26], collider=False))
    # Spots on the ground.
    p.marker("Spots", "Gate Inside", [gate, 0, -2], yaw=0)
    p.marker("Spots", "Assembly", [x0 + 20, 0, 10], yaw=0)
    p.marker("Spots", "Classroom Door", [cx, 0, 19], yaw=0)
    p.marker("Spots", "Lab Door", [lx, 0, 19], yaw=0)
    p.marker("Spots", "Cafeteria Door", [fx, 0, 19], yaw=0)
    return p


MALL_X = -70.0


def mall():
    x0 = MALL_X
    p = Place("Mall", """
The mall: a clothes shop with its racks and the checkout counter, reached at the end of the
school day.""")
    p.room("Shop", "Mall", x0, 0, x0 + 24, 18, "tile", gaps={"south": [(x0 + 12, 2.4)]})
    p.box("Shop", "Roof", [x0 + 12, WALL_H + 0.1, 9], [24.4, 0.2, 18.4], "roof", collider=False)
    for i in range(3):
        p.box("Shop", "Rack %d" % (i + 1), [x0 + 5 + i * 5, 0.9, 12], [3.2, 1.8, 0.5], "wood")
    p.prop("Shop", "Checkout", "shop_counter", [x0 + 19, 0, 6], yaw=-90)
    p.plane("Shop", "Forecourt", [x0 + 12, -0.01, -4], [30, 8], "pavement")
    p.marker("Spots", "Entrance", [x0 + 12, 0, 1.5], yaw=0)
    p.marker("Spots", "Racks", [x0 + 10, 0, 10.5], yaw=0)
    p.marker("Spots", "Checkout Front", [x0 + 17.6, 0, 6], yaw=90)
    return p


def main():
    written = [place().write() for place in (home, street, school, mall)]
    for path in written:
        print(os.path.relpath(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
