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



def split(archive):
    """The bytes before the directory, its records, and the end record."""
    end = archive.rindex(b"PK\x05\x06")
    start = int.from_bytes(archive[end + 16:end + 20], "little")
    records, p = [], start
    while p < end:
        lengths = [int.from_bytes(archive[p + k:p + k + 2], "little") for k in (28, 30, 32)]
        size = 46 + sum(lengths)
        records.append(archive[p:p + size])
        p += size
    return archive[:start], records, archive[end:]


def joined(front, records, end, zip64=False):
    directory = b"".join(records)
    start, count = len(front), len(records)
    tail = bytearray(end)
    if zip64:
        # The ZIP64 end record and locator; the classic fields hold markers.
        record = (b"PK\x06\x06" + (44).to_bytes(8, "little") + (45).to_bytes(2, "little") * 2 +
                  bytes(8) + count.to_bytes(8, "little") * 2 + len(directory).to_bytes(8, "little") +
                  start.to_bytes(8, "little"))
        locator = (b"PK\x06\x07" + bytes(4) + (start + len(directory)).to_bytes(8, "little") +
                   (1).to_bytes(4, "little"))
        tail[8:12] = b"\xff" * 4
        tail[12:20] = b"\xff" * 8
        return front + directory + record + locator + bytes(tail)
    tail[8:10] = tail[10:12] = count.to_bytes(2, "little")
    tail[12:16] = len(directory).to_bytes(4, "little")
    tail[16:20] = start.to_bytes(4, "little")
    return front + directory + bytes(tail)


front, records, end = split(whole)
# The end records of ZIP64, as writers make them for large archives.
(folder / "zip64.iwd").write_bytes(joined(front, records, end, zip64=True))
# Records out of the order of their local headers.
(folder / "reordered.iwd").write_bytes(joined(front, records[::-1], end))
# A record listed twice: the second would read the first's bytes again.
(folder / "overlap.iwd").write_bytes(joined(front, records + records[1:2], end))

(folder / "loose").mkdir(exist_ok=True)
(folder / "loose" / "shot.wav").write_bytes(stereo)
