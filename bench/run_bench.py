#!/usr/bin/env python3
"""Times zarvok against bsdtar, 7-Zip, unzip and cp on the same archives.

Each command removes its previous output first, outside its timing, and
writes into a fresh directory; the commands alternate over the runs. Prints
the median wall time with its min and max, the ratios of zarvok (at -j 1
and at the default, one job per processor) to the others, and every
command's peak resident memory. --scaling adds zarvok's times for
-j 1, 2, 4, 8 and 16 on the large archive. --pcm times the decoder: one
loose 100 MB stereo entry with zarvok --pcm -c against ffmpeg and sox.
--sync ends every timing with `sync -f` of the work directory, for runs on a
disk (an ext4 image mounted through a loop device, say).
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run_timed(remove, command, rss_file, sync_path=None):
    """Runs `remove`, then times `command`; returns (seconds, peak RSS in KiB of command).

    The peak comes from /usr/bin/time: a child forked from this Python process
    would count Python's own memory too.
    """
    subprocess.run(remove, check=True)
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_file] + command,
                                stdin=subprocess.DEVNULL, stdout=null, stderr=null).returncode
    if sync_path:
        # On a disk the written bytes count once they are on it.
        subprocess.run(["sync", "-f", sync_path], check=True)
    seconds = time.perf_counter() - start
    if status not in (0, 1):
        sys.exit(f"failed ({status}): {' '.join(command)}")
    with open(rss_file) as report:
        return seconds, int(report.read().split()[-1])


def fresh(directory):
    return ["sh", "-c", f"rm -rf '{directory}' && mkdir '{directory}'"]


def commands(work, zarvok, archive, listing_only):
    out = {name: os.path.join(work, name + "-out")
           for name in ("zarvok-j1", "zarvok", "bsdtar", "7z", "unzip", "cp")}
    table = {
        "zarvok-j1": (["rm", "-rf", out["zarvok-j1"]],
                      [zarvok, "-n", "-q", "-j", "1", "-o", out["zarvok-j1"], archive]),
        "zarvok": (["rm", "-rf", out["zarvok"]],
                   [zarvok, "-n", "-q", "-o", out["zarvok"], archive]),
        "bsdtar": (fresh(out["bsdtar"]), ["bsdtar", "-xf", archive, "-C", out["bsdtar"]]),
        "7z": (fresh(out["7z"]), ["7z", "x", "-y", "-bd", "-bso0", f"-o{out['7z']}", archive]),
        "unzip": (fresh(out["unzip"]), ["unzip", "-o", "-qq", archive, "-d", out["unzip"]]),
        "cp": (fresh(out["cp"]), ["cp", archive, out["cp"]]),
    }
    if listing_only:
        # Nothing of it is a sound: zarvok writes nothing, so the fair peer
        # is a listing.
        table["bsdtar -tf"] = (["true"], ["bsdtar", "-tf", archive])
    return table


def bench(label, work, zarvok, archive, runs, listing_only=False, sync=False):
    table = commands(work, zarvok, archive, listing_only)
    names = list(table)
    times = {name: [] for name in names}
    peaks = {name: 0 for name in names}
    ratios = {peer: [] for peer in ("bsdtar", "cp", "bsdtar -tf") if peer in table}
    for run in range(runs):
        order = names[run % len(names):] + names[:run % len(names)]
        this_round = {}
        for name in order:
            seconds, peak = run_timed(*table[name], os.path.join(work, "rss.txt"),
                                      work if sync else None)
            times[name].append(seconds)
            this_round[name] = seconds
            peaks[name] = max(peaks[name], peak)
        for peer in ratios:
            ratios[peer].append(this_round["zarvok"] / this_round[peer])
    size = os.path.getsize(archive) / 1e6
    print(f"\n{label}: {archive} ({size:.0f} MB), {runs} runs")
    print(f"{'command':<11} {'median s':>9} {'min s':>7} {'max s':>7} {'peak MiB':>9}")
    for name in names:
        print(f"{name:<11} {statistics.median(times[name]):>9.3f} {min(times[name]):>7.3f} "
              f"{max(times[name]):>7.3f} {peaks[name] / 1024:>9.1f}")
    for peer, values in ratios.items():
        print(f"zarvok/{peer}: median of rounds {statistics.median(values):.2f} "
              f"(min {min(values):.2f}, max {max(values):.2f})")


def scaling(work, zarvok, archive, runs, sync=False):
    print(f"\nscaling on {archive}: median s over {runs} runs")
    for jobs in (1, 2, 4, 8, 16):
        out = os.path.join(work, "scaling-out")
        seconds = [run_timed(["rm", "-rf", out],
                             [zarvok, "-n", "-q", "-j", str(jobs), "-o", out, archive],
                             os.path.join(work, "rss.txt"), work if sync else None)[0]
                   for _ in range(runs)]
        print(f"-j {jobs:<3} {statistics.median(seconds):.3f}")


def pcm(work, zarvok, maker, runs):
    """One loose 100 MB stereo entry decoded by zarvok, ffmpeg and sox."""
    entry = os.path.join(work, "stereo.wav")
    adpcm = os.path.join(work, "stereo-adpcm.wav")
    if not os.path.exists(entry):
        subprocess.run([maker, "pcm-entry", entry], check=True)
    if not os.path.exists(adpcm):
        subprocess.run([zarvok, "-n", "-q", "-c", "-o", os.path.join(work, "adpcm"), entry],
                       check=True)
        os.replace(os.path.join(work, "adpcm", "stereo.wav"), adpcm)
    out = os.path.join(work, "pcm-out")
    table = {
        "zarvok": (fresh(out), [zarvok, "-n", "-q", "--pcm", "-c", "-o", out, entry]),
        "ffmpeg": (fresh(out), ["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", adpcm, "-f",
                                "s16le", "-acodec", "pcm_s16le", os.path.join(out, "out.raw")]),
        "sox": (fresh(out), ["sox", adpcm, "-t", "s16", os.path.join(out, "out.raw")]),
        "cp": (fresh(out), ["cp", os.path.join(work, "pcm-reference.wav"), out]),
    }
    reference = os.path.join(work, "pcm-reference.wav")
    if not os.path.exists(reference):
        subprocess.run([zarvok, "-n", "-q", "--pcm", "-c", "-o", work + "/ref", entry], check=True)
        os.replace(os.path.join(work, "ref", "stereo.wav"), reference)
    times = {name: [] for name in table}
    for run in range(runs):
        for name in list(table)[run % len(table):] + list(table)[:run % len(table)]:
            times[name].append(run_timed(*table[name], os.path.join(work, "rss.txt"))[0])
    print(f"\n--pcm on one 100 MB stereo entry, {runs} runs (cp copies the decoded file)")
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, value in medians.items():
        print(f"{name:<7} {value:.3f} s")
    print(f"zarvok/ffmpeg {medians['zarvok'] / medians['ffmpeg']:.2f}   "
          f"zarvok/sox {medians['zarvok'] / medians['sox']:.2f}   "
          f"zarvok/cp {medians['zarvok'] / medians['cp']:.2f}")


def main():
    default_work = "/dev/shm/zarvok-bench" if os.path.isdir("/dev/shm") else "/tmp/zarvok-bench"
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-rel"),
                        help="build directory holding zarvok and make_bench_archive")
    parser.add_argument("--work", default=default_work,
                        help="where archives and outputs go (one file system for all)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", nargs="*", default=["large", "small", "deflated", "images"])
    parser.add_argument("--scaling", action="store_true")
    parser.add_argument("--pcm", action="store_true")
    parser.add_argument("--sync", action="store_true",
                        help="end each timing with sync -f of the work directory (for disks)")
    args = parser.parse_args()

    os.makedirs(args.work, exist_ok=True)
    zarvok = os.path.join(args.build, "zarvok")
    maker = os.path.join(args.build, "make_bench_archive")
    for kind in args.only:
        archive = os.path.join(args.work, kind + ".iwd")
        if not os.path.exists(archive):
            subprocess.run([maker, kind, archive], check=True)
        bench(kind, args.work, zarvok, archive, args.runs, listing_only=kind == "images",
              sync=args.sync)
    if args.scaling:
        scaling(args.work, zarvok, os.path.join(args.work, "large.iwd"), args.runs, args.sync)
    if args.pcm:
        pcm(args.work, zarvok, maker, args.runs)


if __name__ == "__main__":
    main()
