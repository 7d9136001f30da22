#!/usr/bin/env python3
# groans.py: writes the AI characters' idle sounds beside this file (zombie groans, a deer's bark, a
# wolf's growl) as short mono WAV files, the same bytes on every run.
import math
import random
import struct
import wave

RATE = 22050


def voice(seconds, pitch, pitch_end, vibrato, rasp, seed, bright):
    rng = random.Random(seed)
    samples, phase, low, band = [], 0.0, 0.0, 0.0
    count = int(seconds * RATE)
    for i in range(count):
        t = i / RATE
        f = pitch + (pitch_end - pitch) * (i / count) + vibrato * math.sin(2 * math.pi * 5.5 * t)
        phase = (phase + f / RATE) % 1.0
        saw = 2 * phase - 1
        noisy = saw + rasp * (rng.random() * 2 - 1)
        # two one-pole filters: a low pass for the throat, a touch of the raw signal for brightness
        low += 0.08 * (noisy - low)
        band += 0.25 * (low - band)
        envelope = min(1.0, t / 0.12) * min(1.0, (seconds - t) / 0.25)
        samples.append(envelope * (band * (1 - bright) + noisy * bright * 0.3))
    peak = max(abs(s) for s in samples) or 1
    return [s / peak * 0.7 for s in samples]


def write(name, samples):
    with wave.open(name, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


write("zombie_groan_1.wav", voice(1.1, 95, 70, 6, 0.6, 1, 0.05))
write("zombie_groan_2.wav", voice(0.9, 120, 85, 9, 0.8, 2, 0.08))
write("deer_call.wav", voice(0.35, 520, 380, 20, 0.2, 3, 0.2))
write("wolf_growl.wav", voice(0.9, 70, 60, 3, 1.0, 4, 0.1))
