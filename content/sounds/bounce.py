#!/usr/bin/env python3
# bounce.py: writes a thrown grenade's bounce sounds beside this file (grenade_bounce_1.wav and
# grenade_bounce_2.wav): a short knock of metal on ground, a thud under a ringing clink that dies
# away quickly, the same bytes on every run.
import math
import random
import struct
import wave

RATE = 22050


def knock(seconds, ring, thud, seed):
    rng = random.Random(seed)
    samples, noise = [], 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        noise += 0.35 * (rng.random() * 2 - 1 - noise)
        clink = sum(math.sin(2 * math.pi * ring * k * t) / k for k in (1, 2.76, 5.4)) * math.exp(-t * 38)
        body = math.sin(2 * math.pi * thud * t) * math.exp(-t * 55)
        hit = noise * math.exp(-t * 160)
        samples.append(0.35 * clink + 0.7 * body + 0.5 * hit)
    peak = max(abs(s) for s in samples) or 1
    return [s / peak * 0.6 for s in samples]


def write(name, samples):
    with wave.open(name, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


write("grenade_bounce_1.wav", knock(0.16, 1850, 140, 1))
write("grenade_bounce_2.wav", knock(0.14, 2150, 120, 2))
