#!/usr/bin/env python3
"""Reads every test sample back, independently of the code that wrote it,
and checks its rate, its format and that exactly 10 frames lie above 0.001
by the rule of the sample-rate test: the larger of the two channels' signed
values, compared strictly."""
import struct
import sys
from pathlib import Path

RATES = (44100, 48000, 88200, 96000, 192000)
FORMATS = {"int16": (1, 16), "float32": (3, 32)}


def read(path):
    data = path.read_bytes()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not RIFF WAVE"
    assert struct.unpack_from("<I", data, 4)[0] + 8 == len(data), "RIFF length"
    pos, fmt, frames = 12, None, None
    while pos + 8 <= len(data):
        tag, length = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + length]
        assert len(body) == length, f"chunk {tag} runs past the end"
        if tag == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif tag == b"data":
            tag_, channels, _, _, align, bits = fmt
            assert channels == 2 and align == channels * bits // 8
            code = "h" if bits == 16 else "f"
            values = struct.unpack(f"<{length // (bits // 8)}{code}", body)
            scale = 32768.0 if bits == 16 else 1.0
            frames = [(values[i] / scale, values[i + 1] / scale)
                      for i in range(0, len(values), 2)]
        pos += 8 + length + (length & 1)
    return fmt, frames


def main(folder):
    failures = 0
    for rate in RATES:
        for name, (tag, bits) in FORMATS.items():
            path = Path(folder) / f"velmarch-test-{rate}-{name}.wav"
            fmt, frames = read(path)
            loud = sum(1 for l, r in frames if max(l, r) > 0.001)
            problems = []
            if fmt[0] != tag or fmt[5] != bits:
                problems.append(f"format {fmt[0]}/{fmt[5]} bits")
            if fmt[2] != rate:
                problems.append(f"rate {fmt[2]}")
            if loud != 10:
                problems.append(f"{loud} frames above 0.001")
            if frames[0] != (0.0, 0.0) or frames[-1] != (0.0, 0.0):
                problems.append("not framed by silence")
            print(f"{path.name}: {len(frames)} frames, {loud} above 0.001"
                  + (" -- " + ", ".join(problems) if problems else ""))
            failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
