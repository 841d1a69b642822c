"""Writes the page tests' archives into a folder that holds sample.iwd (from
tools/make_sample_archive): the same sounds deflated, names that are HTML or
lead out of the output folder, an archive cut short, and deflate data that
do not inflate, with Python's zipfile as a second writer."""
import sys
import zipfile
from pathlib import Path

folder = Path(sys.argv[1])
sample = folder / "sample.iwd"
with zipfile.ZipFile(sample) as z:
    entries = [(info.filename, z.read(info)) for info in z.infolist()]
sounds = [(name, data) for name, data in entries if data[:1] == b"\x01"]
when = (2025, 1, 1, 12, 0, 0)


def write(path, items, method):
    with zipfile.ZipFile(path, "w", method) as z:
        for name, data in items:
            info = zipfile.ZipInfo(name, when)
            info.compress_type = method
            z.writestr(info, data)


write(folder / "deflated.iwd", entries, zipfile.ZIP_DEFLATED)
stereo = next(data for name, data in sounds if "stereo" in name)
write(folder / "hostile.iwd", [
    ("sound/<img src=x onerror=alert(1)>.wav", stereo),
    ("sound/<script>alert(2)</script>.wav", sounds[0][1]),
    ("../escape.wav", sounds[0][1]),
    ("sound/plain.wav", sounds[0][1]),
], zipfile.ZIP_STORED)

whole = sample.read_bytes()
(folder / "cut.iwd").write_bytes(whole[: len(whole) * 7 // 10])

# The second entry's deflate data, overwritten in their middle.
damaged = bytearray((folder / "deflated.iwd").read_bytes())
with zipfile.ZipFile(folder / "deflated.iwd") as z:
    info = z.infolist()[1]
header = info.header_offset
name_length = int.from_bytes(damaged[header + 26:header + 28], "little")
extra_length = int.from_bytes(damaged[header + 28:header + 30], "little")
start = header + 30 + name_length + extra_length
middle = start + info.compress_size // 2
damaged[middle:middle + 64] = b"\xff" * 64
(folder / "damaged.iwd").write_bytes(bytes(damaged))

# Many entries, more bytes than the page reads at once.
write(folder / "many.iwd", [(f"sound/many/{i:03}.wav", stereo) for i in range(300)],
      zipfile.ZIP_STORED)

(folder / "loose").mkdir(exist_ok=True)
(folder / "loose" / "shot.wav").write_bytes(stereo)
