"""Animation clips from a readable description (clips.json): a constant pose, sine waves on
joint angles and keyed poses, sampled into glTF rotation and translation tracks."""

import math

from humanoid import BONES, INDEX

FPS = 15  # samples per second; the engine interpolates linearly between them


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def euler(deg):
    """Degrees about X, Y, Z applied Z first, then X, then Y (q = qY * qX * qZ)."""
    x, y, z = (math.radians(d) / 2 for d in deg)
    qx = (math.sin(x), 0.0, 0.0, math.cos(x))
    qy = (0.0, math.sin(y), 0.0, math.cos(y))
    qz = (0.0, 0.0, math.sin(z), math.cos(z))
    return qmul(qmul(qy, qx), qz)


def _smooth(t):
    return t * t * (3 - 2 * t)


def _expand(pose):
    """Pose keys may name both sides at once: "UpperArm.LR": [x, y, z] mirrors onto .R with
    Y and Z negated (the mirror across the body's middle)."""
    out = {}
    for name, v in pose.items():
        v = list(v) + [0.0] * (3 - len(v))
        if name.endswith(".LR"):
            base = name[:-3]
            out[base + ".L"] = v
            out[base + ".R"] = [v[0], -v[1], -v[2]]
        else:
            out[name] = v
    return out


def _add(acc, pose, k=1.0):
    for name, v in pose.items():
        a = acc.setdefault(name, [0.0, 0.0, 0.0])
        for i in range(3):
            a[i] += v[i] * k


class Clip:
    def __init__(self, name, desc):
        self.name = name
        self.length = float(desc["length"])
        self.loop = bool(desc.get("loop", True))
        self.pose = _expand(desc.get("pose", {}))
        self.hips = desc.get("hips", [0, 0, 0])
        self.root_speed = desc.get("rootMotion", [0, 0, 0])
        self.waves = []
        for w in desc.get("waves", []):
            bone, axis, amp = w[0], w[1], float(w[2])
            phase = float(w[3]) if len(w) > 3 else 0.0
            harmonic = float(w[4]) if len(w) > 4 else 1.0
            if bone.endswith(".LRs"):
                # Both sides in step (same phase), Y/Z mirrored.
                base = bone[:-4]
                mirror = -1.0 if axis in "yz" else 1.0
                self.waves.append((base + ".L", axis, amp, phase, harmonic))
                self.waves.append((base + ".R", axis, amp * mirror, phase, harmonic))
                continue
            if bone.endswith(".LR"):
                # The right side moves half a cycle later (walking gait); Y/Z mirror.
                base = bone[:-3]
                mirror = -1.0 if axis in "yz" else 1.0
                self.waves.append((base + ".L", axis, amp, phase, harmonic))
                self.waves.append((base + ".R", axis, amp * mirror, phase + 0.5, harmonic))
                continue
            self.waves.append((bone, axis, amp, phase, harmonic))
        self.keys = [(float(t), _expand(p), p.get("_hips", None) if isinstance(p, dict) else None)
                     for t, p in desc.get("keys", [])]
        for b in list(self.pose) + [w[0] for w in self.waves] + \
                [n for _, p, _ in self.keys for n in p]:
            if b not in INDEX and b != "_hips":
                raise ValueError("clip %s names an unknown bone %s" % (name, b))

    def sample(self, t):
        """Angles per bone (degrees) and the hips offset (metres, reference rig) at time t."""
        acc = {}
        _add(acc, self.pose)
        hips = list(self.hips)
        for bone, axis, amp, phase, harmonic in self.waves:
            v = amp * math.sin(2 * math.pi * (harmonic * t / self.length + phase))
            if bone == "_hips":
                hips["xyz".index(axis)] += v
                continue
            a = acc.setdefault(bone, [0.0, 0.0, 0.0])
            a["xyz".index(axis)] += v
        if self.keys:
            ks = self.keys
            if t <= ks[0][0]:
                i0 = i1 = 0
                f = 0.0
            elif t >= ks[-1][0]:
                i0 = i1 = len(ks) - 1
                f = 0.0
            else:
                i1 = next(i for i, k in enumerate(ks) if k[0] > t)
                i0 = i1 - 1
                f = _smooth((t - ks[i0][0]) / (ks[i1][0] - ks[i0][0]))
            p0 = {k: v for k, v in ks[i0][1].items() if k != "_hips"}
            p1 = {k: v for k, v in ks[i1][1].items() if k != "_hips"}
            for name in set(p0) | set(p1):
                a0 = p0.get(name, [0.0, 0.0, 0.0])
                a1 = p1.get(name, [0.0, 0.0, 0.0])
                _add(acc, {name: [a0[i] + (a1[i] - a0[i]) * f for i in range(3)]})
            h0 = ks[i0][2] or [0, 0, 0]
            h1 = ks[i1][2] or [0, 0, 0]
            for i in range(3):
                hips[i] += h0[i] + (h1[i] - h0[i]) * f
        return acc, hips

    def times(self):
        n = max(1, int(round(self.length * FPS)))
        return [round(self.length * i / n, 5) for i in range(n + 1)]


def _bones_named(desc):
    names = set()
    for k in desc.get("pose", {}):
        names.add(k)
    for w in desc.get("waves", []):
        names.add(w[0])
    for _, p in desc.get("keys", []):
        names.update(p)
    out = set()
    for n in names:
        for suffix in (".LRs", ".LR"):
            if n.endswith(suffix):
                out.update((n[:-len(suffix)] + ".L", n[:-len(suffix)] + ".R"))
                break
        else:
            out.add(n)
    return out


def _covers(bone, mine):
    for suffix in (".LRs", ".LR"):
        if bone.endswith(suffix):
            b = bone[:-len(suffix)]
            return b + ".L" in mine or b + ".R" in mine
    return bone in mine


def _resolve(name, descs, seen=()):
    """A clip with "base" takes the base's pose and waves for every bone it does not set
    itself, and the base's hips and root motion unless it sets them."""
    desc = descs[name]
    if "base" not in desc:
        return desc
    if name in seen:
        raise ValueError("clip %s: its bases loop" % name)
    base = _resolve(desc["base"], descs, seen + (name,))
    mine = _bones_named(desc)
    out = dict(base)
    out.update({k: v for k, v in desc.items() if k != "base"})
    out["pose"] = {k: v for k, v in base.get("pose", {}).items() if not _covers(k, mine)}
    out["pose"].update(desc.get("pose", {}))
    out["waves"] = [w for w in base.get("waves", []) if not _covers(w[0], mine)] + \
        list(desc.get("waves", []))
    out["keys"] = desc.get("keys", [])
    if "rootMotion" not in desc:
        out["rootMotion"] = base.get("rootMotion", [0, 0, 0])
    return out


def load(desc):
    return [Clip(name, _resolve(name, desc)) for name in desc if not name.startswith("_")]


def channels(clip, rest, body_scale, nodes):
    """glTF channels for one clip on a rig whose bones rest at `rest` (local offsets) and
    whose body is `body_scale` times the reference size; nodes maps bone -> node index."""
    times = clip.times()
    samples = [clip.sample(t) for t in times]
    out = []
    for name, _ in BONES:
        rots = [euler(s[0].get(name, (0, 0, 0))) for s in samples]
        rots = [tuple(round(c, 6) + 0.0 for c in q) for q in rots]
        if all(max(abs(a - b) for a, b in zip(q, (0, 0, 0, 1))) < 1e-6 for q in rots):
            continue
        # Keep neighbouring samples on the same hemisphere so blending takes the short way.
        fixed = [rots[0]]
        for q in rots[1:]:
            if sum(a * b for a, b in zip(q, fixed[-1])) < 0:
                q = tuple(-c + 0.0 for c in q)
            fixed.append(q)
        if all(q == fixed[0] for q in fixed):
            # A held angle needs only its two ends.
            out.append((nodes[name], "rotation", [times[0], times[-1]], [fixed[0], fixed[0]]))
            continue
        out.append((nodes[name], "rotation", times, fixed))
    speed = clip.root_speed
    moves = any(abs(c) > 1e-9 for c in speed)
    hips_track = []
    for t, (_, h) in zip(times, samples):
        p = [rest["Hips"][i] + h[i] * body_scale + speed[i] * body_scale * t for i in range(3)]
        hips_track.append(tuple(round(c, 5) + 0.0 for c in p))
    if moves or any(max(abs(a - b) for a, b in zip(p, rest["Hips"])) > 1e-6 for p in hips_track):
        out.append((nodes["Hips"], "translation", times, hips_track))
    return times, out
