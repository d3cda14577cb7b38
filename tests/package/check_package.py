#!/usr/bin/env python3
"""Checks a release zip: one folder named for the version holding the two
DLLs (each in the folder of its own architecture, told by its PE header),
the Linux plug-in (an x86-64 ELF shared object in linux-x64/),
the ten test samples, the user guide with every picture it shows and a
checksum list that matches every other file and names all of them."""
import hashlib
import re
import struct
import sys
import zipfile

RATES = (44100, 48000, 88200, 96000, 192000)
MACHINES = {"x64": 0x8664, "x86": 0x014C}


def pe_machine(data):
    if data[:2] != b"MZ":
        return None
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[offset:offset + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", data, offset + 4)[0]


def elf_machine(data):
    """The machine of a 64-bit little-endian ELF shared object, else None."""
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        return None
    if struct.unpack_from("<H", data, 16)[0] != 3:  # ET_DYN
        return None
    return struct.unpack_from("<H", data, 18)[0]


ELF_X86_64 = 62


def main(path, version):
    root = f"velmarch-{version}/"
    problems = []
    with zipfile.ZipFile(path) as z:
        names = [n for n in z.namelist() if not n.endswith("/")]
        files = {n: z.read(n) for n in names}
    outside = [n for n in names if not n.startswith(root)]
    if outside:
        problems.append(f"outside {root}: {outside}")
    rel = {n[len(root):]: data for n, data in files.items() if n.startswith(root)}

    expected = {"x64/output.dll", "x86/output.dll", "linux-x64/velmarch.so", "user-guide.md",
                "SHA256SUMS"}
    expected |= {f"samples/velmarch-test-{r}-{f}.wav" for r in RATES for f in ("int16", "float32")}
    missing = expected - set(rel)
    extra = set(rel) - expected
    if missing:
        problems.append(f"missing: {sorted(missing)}")

    # The guide's pictures sit beside it, as PNG files.
    guide = rel.get("user-guide.md", b"").decode("utf-8", "replace")
    pictures = set(re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", guide))
    if "user-guide.md" in rel and not pictures:
        problems.append("the user guide shows no picture")
    for picture in sorted(pictures):
        if not rel.get(picture, b"").startswith(b"\x89PNG\r\n\x1a\n"):
            problems.append(f"the guide's picture {picture} is not a PNG in the zip")
    extra -= pictures
    if extra:
        problems.append(f"unexpected: {sorted(extra)}")

    for arch, machine in MACHINES.items():
        data = rel.get(f"{arch}/output.dll")
        if data is not None and pe_machine(data) != machine:
            problems.append(f"{arch}/output.dll is not an {arch} DLL")
    data = rel.get("linux-x64/velmarch.so")
    if data is not None and elf_machine(data) != ELF_X86_64:
        problems.append("linux-x64/velmarch.so is not an x86-64 ELF shared object")
    for name, data in rel.items():
        if name.endswith(".wav") and data[:4] != b"RIFF":
            problems.append(f"{name} is not a WAV file")

    sums = {}
    for line in rel.get("SHA256SUMS", b"").decode().splitlines():
        digest, _, name = line.partition("  ")
        sums[name] = digest
    listed = set(rel) - {"SHA256SUMS"}
    if set(sums) != listed:
        problems.append(f"checksum list names {sorted(set(sums) ^ listed)} wrongly")
    for name in listed & set(sums):
        if hashlib.sha256(rel[name]).hexdigest() != sums[name]:
            problems.append(f"checksum of {name} does not match")

    for p in problems:
        print(f"package: {p}")
    if not problems:
        print(f"package: {path}: {len(rel)} files, checksums match")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
