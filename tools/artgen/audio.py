"""Sounds: the picture quiz's spoken names (espeak-ng), footsteps, doors and a quiet ambience
loop per place, synthesised from seeded noise and tones. All 16-bit mono."""

import math
import os
import struct
import subprocess
import tempfile
import wave


class Noise:
    """A small linear congruential generator: the same seed gives the same sound on every
    machine and Python version."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.s / 2147483648.0 - 1.0


def write_wav(path, samples, rate):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = struct.pack("<%dh" % len(samples),
                       *(max(-32767, min(32767, int(round(v * 32767)))) for v in samples))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            raise ValueError("%s: expected 16-bit mono" % path)
        rate = w.getframerate()
        raw = w.readframes(w.getnframes())
    return [v / 32768.0 for v in struct.unpack("<%dh" % (len(raw) // 2), raw)], rate


def _fade(x, rate, t_in=0.005, t_out=0.02):
    n_in, n_out = int(rate * t_in), int(rate * t_out)
    for i in range(min(n_in, len(x))):
        x[i] *= i / n_in
    for i in range(min(n_out, len(x))):
        x[-1 - i] *= i / n_out
    return x


def _normalise(x, peak):
    m = max((abs(v) for v in x), default=0.0)
    return [v * peak / m for v in x] if m > 0 else x


def spoken(word, voice, rate):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "w.wav")
        subprocess.run(["espeak-ng", "-v", voice["name"], "-s", str(voice["speed"]),
                        "-p", str(voice["pitch"]), "-w", path, word], check=True)
        x, r = read_wav(path)
    if r != rate:
        raise ValueError("espeak-ng wrote %d Hz, expected %d" % (r, rate))
    # Trim the silence espeak-ng leaves around the word.
    thr = 0.01
    lo = next((i for i, v in enumerate(x) if abs(v) > thr), 0)
    hi = len(x) - next((i for i, v in enumerate(reversed(x)) if abs(v) > thr), 0)
    lo = max(0, lo - int(0.01 * rate))
    hi = min(len(x), hi + int(0.04 * rate))
    return _fade(_normalise(x[lo:hi], voice["peak"]), rate)


def _lowpass(x, k):
    y, out = 0.0, []
    for v in x:
        y += k * (v - y)
        out.append(y)
    return out


def footstep(p, rate):
    n = int(p["length"] * rate)
    rnd = Noise(p["seed"])
    out = []
    lp = 0.0
    for i in range(n):
        t = i / rate
        env = math.exp(-t * 28) * min(1.0, t * 400)
        lp += p["bright"] * (rnd.next() - lp)
        thump = math.sin(2 * math.pi * p["thump"] * t * (1 - t)) * math.exp(-t * 40)
        # A second, softer scuff a little after the heel
        scuff = 0.35 * lp * math.exp(-max(0.0, t - 0.06) * 35) * (t > 0.06)
        out.append(0.8 * thump + 0.6 * lp * env + scuff)
    return _fade(_normalise(out, 0.7), rate, 0.001, 0.03)


def door(kind, p, rate):
    n = int(p["length"] * rate)
    rnd = Noise(p["seed"])
    out = []
    phase = 0.0
    lp = 0.0
    for i in range(n):
        t = i / rate
        lp += 0.25 * (rnd.next() - lp)
        if kind == "open":
            # Latch click, then a soft hinge creak rising and falling
            click = lp * math.exp(-t * 120) * 1.4
            f = 300 + 140 * math.sin(math.pi * min(t / 0.7, 1.0)) + 25 * math.sin(2 * math.pi * 9 * t)
            phase += 2 * math.pi * f / rate
            creak_env = max(0.0, math.sin(math.pi * min(max(t - 0.08, 0) / 0.75, 1.0))) * 0.25
            saw = (phase / math.pi) % 2 - 1
            v = click + creak_env * (0.6 * saw * (0.6 + 0.4 * lp) + 0.4 * math.sin(phase))
        else:
            # A wooden thud with the latch a moment later
            thud = math.sin(2 * math.pi * 70 * t) * math.exp(-t * 18) + 0.5 * lp * math.exp(-t * 30)
            lt = t - 0.09
            latch = lp * math.exp(-lt * 140) * 1.2 if lt > 0 else 0.0
            v = thud + latch
        out.append(v)
    return _fade(_normalise(out, 0.75), rate, 0.001, 0.05)


def ambience(name, p, rate):
    """A loop: the last half second is cross-faded into the start so it repeats seamlessly."""
    L = p["length"]
    tail = 0.5
    n, nt = int(L * rate), int(tail * rate)
    rnd = Noise(p["seed"])
    raw = []
    b1 = b2 = b3 = 0.0
    phase = [0.0] * 8
    for i in range(n + nt):
        t = i / rate
        w = rnd.next()
        b1 += 0.02 * (w - b1)   # low rumble
        b2 += 0.15 * (w - b2)   # mid
        b3 = 0.9 * b3 + 0.1 * w
        if name == "home":
            tick_t = (t * p["tick"]) % 1.0
            tick = math.exp(-tick_t * 600) * 0.6 * (1 if int(t * p["tick"]) % 2 else 0.7)
            hum = p["tone"] * math.sin(2 * math.pi * 100 * t) / p["level"]
            v = b1 * 3.0 + tick * b2 * 4 + hum
        elif name == "street":
            swell = 0.6 + 0.4 * math.sin(2 * math.pi * t / L) * p["swell"] + \
                0.2 * math.sin(2 * math.pi * 3 * t / L)
            v = (b1 * 4.0 + b2 * 0.6) * swell
        elif name == "school":
            # Many voices far off: band noise with a syllable-like flutter
            flutter = 0.6 + 0.4 * math.sin(2 * math.pi * 4 * t + 2 * math.sin(2 * math.pi * 0.6 * t))
            v = b2 * flutter * 1.6 * p["murmur"] + b1 * 1.5
        else:
            ch = p["chords"][int(t / (L / len(p["chords"]))) % len(p["chords"])]
            pad = 0.0
            for k, f in enumerate(ch):
                phase[k] += 2 * math.pi * f / rate
                pad += math.sin(phase[k]) + 0.3 * math.sin(2 * phase[k])
            seg = (t % (L / len(p["chords"]))) / (L / len(p["chords"]))
            env = min(1.0, seg * 8, (1 - seg) * 8)
            v = pad * 0.12 * env + b2 * 0.8 + b1 * 1.5
        raw.append(v)
    for i in range(nt):
        k = i / nt
        raw[i] = raw[i] * k + raw[n + i] * (1 - k)
    return _normalise(raw[:n], p["level"] * 2.5)


def make(out_dir, cfg):
    rate = cfg["rate"]
    written = []

    def put(rel, x):
        write_wav(os.path.join(out_dir, rel), x, rate)
        written.append(rel)

    for name, word in cfg["quiz"].items():
        put("quiz/%s.wav" % name, spoken(word, cfg["voice"], rate))
    for p in cfg["footsteps"]:
        put("%s.wav" % p["name"], footstep(p, rate))
    for kind, p in cfg["doors"].items():
        put("door_%s.wav" % kind, door(kind, p, rate))
    for name, p in cfg["ambience"].items():
        put("ambience_%s.wav" % name, ambience(name, p, rate))
    return written
