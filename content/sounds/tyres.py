#!/usr/bin/env python3
# tyres.py: writes a car's tyre squeal beside this file (skid.wav), a one-second mono loop of a wavering
# screech over rough road noise, the same bytes on every run.
import math
import random
import struct
import wave

RATE = 22050


def squeal(seconds, seed):
    rng = random.Random(seed)
    count = int(seconds * RATE)
    fade = int(0.08 * RATE)  # the tail blended into the head so that the loop has no click
    raw, phase, hiss, rumble = [], 0.0, 0.0, 0.0
    for i in range(count + fade):
        t = i / RATE
        # the rubber's scream wanders around 1 kHz, with a faster flutter on top
        f = 980 + 70 * math.sin(2 * math.pi * 3 * t) + 25 * math.sin(2 * math.pi * 17 * t + rng.random() * 0.3)
        phase = (phase + f / RATE) % 1.0
        tone = math.sin(2 * math.pi * phase) + 0.35 * math.sin(4 * math.pi * phase) + 0.15 * math.sin(6 * math.pi * phase)
        white = rng.random() * 2 - 1
        hiss += 0.45 * (white - hiss)      # bright grit of the tread
        rumble += 0.03 * (white - rumble)  # the road under it
        grip = 0.75 + 0.25 * math.sin(2 * math.pi * 5 * t) * math.sin(2 * math.pi * 2 * t)
        raw.append(grip * tone * 0.6 + hiss * 0.35 + rumble * 1.5)
    samples = raw[:count]
    for i in range(fade):
        w = i / fade
        samples[i] = samples[i] * w + raw[count + i] * (1 - w)
    peak = max(abs(s) for s in samples) or 1
    return [s / peak * 0.7 for s in samples]


def write(name, samples):
    with wave.open(name, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


write("skid.wav", squeal(1.0, 5))
