#!/usr/bin/env python3
"""Times zarvok against bsdtar, unzip and cp on the same archives.

Each command removes its previous output first, inside its timing; the
commands alternate over the runs. Prints median wall times, the ratios
zarvok/bsdtar and zarvok/cp, and every command's peak resident memory.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run_timed(remove, command, rss_file):
    """Runs `remove` then `command`; returns (seconds, peak RSS in KiB of command).

    The peak comes from /usr/bin/time: a child forked from this Python process
    would count Python's own memory too.
    """
    start = time.perf_counter()
    subprocess.run(remove, check=True)
    with open(os.devnull, "wb") as null:
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_file] + command,
                                stdin=subprocess.DEVNULL, stdout=null, stderr=null).returncode
    seconds = time.perf_counter() - start
    if status not in (0, 1):
        sys.exit(f"failed: {' '.join(command)}")
    with open(rss_file) as report:
        return seconds, int(report.read().split()[-1])


def commands(work, zarvok, archive):
    out = {name: os.path.join(work, name + "-out") for name in ("zarvok", "bsdtar", "unzip", "cp")}
    return {
        "zarvok": (["rm", "-rf", out["zarvok"]],
                   [zarvok, "-n", "-q", "-o", out["zarvok"], archive]),
        "bsdtar": (["sh", "-c", f"rm -rf '{out['bsdtar']}' && mkdir '{out['bsdtar']}'"],
                   ["bsdtar", "-xf", archive, "-C", out["bsdtar"]]),
        "unzip": (["sh", "-c", f"rm -rf '{out['unzip']}' && mkdir '{out['unzip']}'"],
                  ["unzip", "-o", "-qq", archive, "-d", out["unzip"]]),
        "cp": (["sh", "-c", f"rm -rf '{out['cp']}' && mkdir '{out['cp']}'"],
               ["cp", archive, out["cp"]]),
    }


def bench(label, work, zarvok, archive, runs):
    table = commands(work, zarvok, archive)
    names = list(table)
    times = {name: [] for name in names}
    peaks = {name: 0 for name in names}
    for run in range(runs):
        order = names[run % len(names):] + names[:run % len(names)]
        for name in order:
            seconds, peak = run_timed(*table[name], os.path.join(work, "rss.txt"))
            times[name].append(seconds)
            peaks[name] = max(peaks[name], peak)
    size = os.path.getsize(archive) / 1e6
    print(f"\n{label}: {archive} ({size:.0f} MB), {runs} runs")
    print(f"{'command':<8} {'median s':>9} {'peak MiB':>9}")
    medians = {name: statistics.median(times[name]) for name in names}
    for name in names:
        print(f"{name:<8} {medians[name]:>9.3f} {peaks[name] / 1024:>9.1f}")
    print(f"zarvok/bsdtar {medians['zarvok'] / medians['bsdtar']:.2f}   "
          f"zarvok/cp {medians['zarvok'] / medians['cp']:.2f}")


def main():
    default_work = "/dev/shm/zarvok-bench" if os.path.isdir("/dev/shm") else "/tmp/zarvok-bench"
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-rel"),
                        help="build directory holding zarvok and make_bench_archive")
    parser.add_argument("--work", default=default_work,
                        help="where archives and outputs go (one file system for all)")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    os.makedirs(args.work, exist_ok=True)
    zarvok = os.path.join(args.build, "zarvok")
    maker = os.path.join(args.build, "make_bench_archive")
    for kind in ("large", "small"):
        archive = os.path.join(args.work, kind + ".iwd")
        if not os.path.exists(archive):
            subprocess.run([maker, kind, archive], check=True)
        bench(kind, args.work, zarvok, archive, args.runs)


if __name__ == "__main__":
    main()
