#!/usr/bin/env python3
"""Times zarvok against its floor, bsdtar, 7-Zip, unzip and cp on the same archives.

The floor (bench/floor.cpp, zarvok_floor) writes the same files with only
the work that cannot be left out; zarvok / floor is the figure to watch.
Each command removes its previous output first, outside its timing, and
writes into a fresh directory; the commands alternate over the runs. Prints
the median wall time with its min and max, the ratios of zarvok (at -j 1
and at the default, one job per processor) to the floor at the same jobs and
to the others, taken per round, and every command's peak resident memory,
then one Markdown table for all archives. --scaling adds zarvok's and the
floor's times for -j 1, 2, 4, 8 and all processors on the large archive.
--syscalls counts system calls (strace -f -c) of zarvok and the floor on the
small archive written over the tree of a first run. --pcm times the decoder:
one loose 100 MB stereo entry with zarvok --pcm -c against ffmpeg and sox.
--sync ends every timing with `sync -f` of the work directory, for runs on a
disk (an ext4 image mounted through a loop device, say). --orders times
zarvok and the floor on the small archive's entries in other orders: round
robin over 40 and over 1,000 directories, and shuffled. --rows adds the
scaling rows: 5,000 to 320,000 small entries, and 0.1 and 0.5 GB of large
ones (2 GB too with --big).

The default jobs are the processors this process may run on (taskset -c
narrows them), passed to zarvok and the floor as -j: both would otherwise
start one thread per processor of the machine.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import zipfile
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


JOBS = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1


def commands(work, zarvok, floor, archive, listing_only, peers=True):
    names = ("zarvok-j1", "zarvok", "floor-j1", "floor-pread-j1", "floor", "floor-pread", "bsdtar",
             "7z", "unzip", "cp")
    out = {name: os.path.join(work, name + "-out") for name in names}
    table = {
        "zarvok-j1": (["rm", "-rf", out["zarvok-j1"]],
                      [zarvok, "-n", "-q", "-j", "1", "-o", out["zarvok-j1"], archive]),
        "zarvok": (["rm", "-rf", out["zarvok"]],
                   [zarvok, "-n", "-q", "-j", str(JOBS), "-o", out["zarvok"], archive]),
        "floor-j1": (["rm", "-rf", out["floor-j1"]],
                     [floor, "-j", "1", "-o", out["floor-j1"], archive]),
        "floor-pread-j1": (["rm", "-rf", out["floor-pread-j1"]],
                           [floor, "--pread", "-j", "1", "-o", out["floor-pread-j1"], archive]),
        "floor": (["rm", "-rf", out["floor"]],
                  [floor, "-j", str(JOBS), "-o", out["floor"], archive]),
        "floor-pread": (["rm", "-rf", out["floor-pread"]],
                        [floor, "--pread", "-j", str(JOBS), "-o", out["floor-pread"], archive]),
        "bsdtar": (fresh(out["bsdtar"]), ["bsdtar", "-xf", archive, "-C", out["bsdtar"]]),
        "7z": (fresh(out["7z"]), ["7z", "x", "-y", "-bd", "-bso0", f"-o{out['7z']}", archive]),
        "unzip": (fresh(out["unzip"]), ["unzip", "-o", "-qq", archive, "-d", out["unzip"]]),
        "cp": (fresh(out["cp"]), ["cp", archive, out["cp"]]),
    }
    for name, tool in (("bsdtar", "bsdtar"), ("7z", "7z"), ("unzip", "unzip")):
        if shutil.which(tool) is None or not peers:
            del table[name]
    if not peers:
        del table["cp"]
    if listing_only:
        # Nothing of it is a sound: zarvok writes nothing, so the fair peer
        # is a listing.
        table["bsdtar -tf"] = (["true"], ["bsdtar", "-tf", archive])
    return table


# zarvok at its jobs over the peer at the same jobs, per round.
RATIOS = (("zarvok", "floor"), ("zarvok-j1", "floor-j1"), ("zarvok", "bsdtar"), ("zarvok", "cp"),
          ("zarvok", "bsdtar -tf"), ("floor", "floor-pread"), ("zarvok", "floor-pread"),
          ("zarvok-j1", "floor-pread-j1"))


def bench(label, work, zarvok, floor, archive, runs, listing_only=False, sync=False, peers=True,
          tidy=False):
    """Times every command on one archive; returns its row for the summary.

    With `tidy`, each output is removed again after its timing, so that the
    work directory holds one output at a time.
    """
    table = commands(work, zarvok, floor, archive, listing_only, peers)
    names = list(table)
    times = {name: [] for name in names}
    peaks = {name: 0 for name in names}
    ratios = {(a, b): [] for a, b in RATIOS if a in table and b in table}
    for run in range(runs):
        order = names[run % len(names):] + names[:run % len(names)]
        this_round = {}
        for name in order:
            seconds, peak = run_timed(*table[name], os.path.join(work, "rss.txt"),
                                      work if sync else None)
            if tidy:
                subprocess.run(table[name][0], check=True)
            times[name].append(seconds)
            this_round[name] = seconds
            peaks[name] = max(peaks[name], peak)
        for a, b in ratios:
            ratios[(a, b)].append(this_round[a] / this_round[b])
    size = os.path.getsize(archive) / 1e6
    print(f"\n{label}: {archive} ({size:.0f} MB), {runs} runs, default jobs {JOBS}")
    print(f"{'command':<12} {'median s':>9} {'min s':>7} {'max s':>7} {'peak MiB':>9}")
    for name in names:
        print(f"{name:<12} {statistics.median(times[name]):>9.3f} {min(times[name]):>7.3f} "
              f"{max(times[name]):>7.3f} {peaks[name] / 1024:>9.1f}")
    for (a, b), values in ratios.items():
        print(f"{a}/{b}: median of rounds {statistics.median(values):.2f} "
              f"(min {min(values):.2f}, max {max(values):.2f})")
    sys.stdout.flush()
    return {"label": label, "size": size,
            "median": {name: statistics.median(values) for name, values in times.items()},
            "peak": peaks,
            "ratio": {key: statistics.median(values) for key, values in ratios.items()}}


def summary(rows):
    """One Markdown table for every archive, to paste into bench/results.md."""
    columns = ["zarvok-j1", "zarvok", "floor-j1", "floor-pread-j1", "floor", "floor-pread", "bsdtar",
               "7z", "unzip", "cp"]
    columns = [c for c in columns if any(c in row["median"] for row in rows)]
    ratio_columns = [("zarvok", "floor"), ("zarvok", "floor-pread"), ("zarvok-j1", "floor-j1"),
                     ("zarvok-j1", "floor-pread-j1"), ("zarvok", "bsdtar"),
                     ("zarvok", "cp")]
    head = (["archive"] + columns + [f"{a} / {b}" for a, b in ratio_columns] +
            ["zarvok peak", "floor peak"])
    print(f"\nmedians, default jobs {JOBS}; ratios are medians of the rounds' ratios\n")
    print("| " + " | ".join(head) + " |")
    print("|" + " --- |" * len(head))
    for row in rows:
        cells = [f"{row['label']} ({row['size']:.0f} MB)"]
        cells += [f"{row['median'][c]:.3f} s" if c in row["median"] else "" for c in columns]
        cells += [f"{row['ratio'][key]:.2f}" if key in row["ratio"] else ""
                  for key in ratio_columns]
        cells += [f"{row['peak'][name] / 1024:.1f} MiB" for name in ("zarvok", "floor")]
        print("| " + " | ".join(cells) + " |")
    others = sorted({name for row in rows for name in row["peak"]} - {"zarvok", "floor"})
    print("\npeak MiB of the others (per archive): " + "; ".join(
        f"{name} " + "/".join(f"{row['peak'][name] / 1024:.1f}" for row in rows
                              if name in row["peak"]) for name in others))
    sys.stdout.flush()


def scaling(work, zarvok, floor, archive, runs, sync=False):
    """zarvok and both floors at each job count, alternating, into the same place."""
    out = os.path.join(work, "scaling-out")
    job_counts = sorted({1, 2, 4, 8, JOBS})
    print(f"\nscaling on {os.path.basename(archive)}: medians over {runs} runs\n")
    print("| -j | zarvok | floor | floor --pread | zarvok / floor | zarvok / floor --pread "
          "| zarvok peak | floor peak |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    for jobs in job_counts:
        table = {
            "zarvok": [zarvok, "-n", "-q", "-j", str(jobs), "-o", out, archive],
            "floor": [floor, "-j", str(jobs), "-o", out, archive],
            "floor-pread": [floor, "--pread", "-j", str(jobs), "-o", out, archive],
        }
        seconds = {name: [] for name in table}
        peaks = {name: 0 for name in table}
        ratios = {name: [] for name in ("floor", "floor-pread")}
        for run in range(runs):
            this_round = {}
            for name in (list(table) if run % 2 == 0 else list(table)[::-1]):
                took, peak = run_timed(["rm", "-rf", out], table[name],
                                       os.path.join(work, "rss.txt"), work if sync else None)
                seconds[name].append(took)
                this_round[name] = took
                peaks[name] = max(peaks[name], peak)
            for name in ratios:
                ratios[name].append(this_round["zarvok"] / this_round[name])
        median = {name: statistics.median(values) for name, values in seconds.items()}
        print(f"| {jobs} | {median['zarvok']:.3f} s | {median['floor']:.3f} s | "
              f"{median['floor-pread']:.3f} s | {statistics.median(ratios['floor']):.2f} | "
              f"{statistics.median(ratios['floor-pread']):.2f} | "
              f"{peaks['zarvok'] / 1024:.1f} MiB | {peaks['floor'] / 1024:.1f} MiB |")
        sys.stdout.flush()


def strace_counts(command, report):
    """Runs `command` under strace -f -c; returns {system call: calls}."""
    with open(os.devnull, "wb") as null:
        subprocess.run(["strace", "-f", "-c", "-o", report] + command, stdin=subprocess.DEVNULL,
                       stdout=null, stderr=null, check=False)
    counts = {}
    with open(report) as lines:
        for line in lines:
            fields = line.split()
            # % time, seconds, usecs/call, calls, [errors,] name
            if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                counts[fields[-1]] = int(fields[3])
    return counts


def syscalls(work, zarvok, floor, archive):
    """System calls per entry: on a first run, and over the tree of a first run."""
    if shutil.which("strace") is None:
        print("\n--syscalls needs strace")
        return
    with zipfile.ZipFile(archive) as listed:
        entries = len(listed.infolist())
    out = os.path.join(work, "syscalls-out")
    report = os.path.join(work, "strace.txt")
    table = {
        f"zarvok -j {JOBS}": [zarvok, "-n", "-q", "-j", str(JOBS), "-o", out, archive],
        "zarvok -j 1": [zarvok, "-n", "-q", "-j", "1", "-o", out, archive],
        f"floor -j {JOBS}": [floor, "-j", str(JOBS), "-o", out, archive],
        "floor -j 1": [floor, "-j", "1", "-o", out, archive],
        f"floor --pread -j {JOBS}": [floor, "--pread", "-j", str(JOBS), "-o", out, archive],
    }
    print(f"\nsystem calls on {os.path.basename(archive)} ({entries} entries)\n")
    print("| command | run | calls | per entry | futex per entry | most per entry |")
    print("| --- | --- | --- | --- | --- | --- |")
    for over_tree in (False, True):
        for name, command in table.items():
            subprocess.run(["rm", "-rf", out], check=True)
            if over_tree:
                subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               check=False)
            counts = strace_counts(command, report)
            total = sum(counts.values())
            top = sorted(counts.items(), key=lambda item: -item[1])[:6]
            print(f"| {name} | {'over a tree' if over_tree else 'first'} | {total} | "
                  f"{total / entries:.2f} | {counts.get('futex', 0) / entries:.2f} | "
                  + ", ".join(f"{call} {calls / entries:.2f}" for call, calls in top) + " |")
            sys.stdout.flush()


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
    parser.add_argument("--syscalls", action="store_true",
                        help="strace -f -c of zarvok and the floor on the small archive")
    parser.add_argument("--pcm", action="store_true")
    parser.add_argument("--sync", action="store_true",
                        help="end each timing with sync -f of the work directory (for disks)")
    parser.add_argument("--orders", action="store_true",
                        help="the small archive's entries in other orders, zarvok beside the floor")
    parser.add_argument("--rows", action="store_true",
                        help="scaling rows: 5,000 to 320,000 small entries, 0.1 and 0.5 GB")
    parser.add_argument("--big", action="store_true", help="with --rows, a 2 GB row too")
    args = parser.parse_args()

    os.makedirs(args.work, exist_ok=True)
    zarvok = os.path.join(args.build, "zarvok")
    floor = os.path.join(args.build, "zarvok_floor")
    maker = os.path.join(args.build, "make_bench_archive")

    def archive_of(kind, label=None, options=()):
        archive = os.path.join(args.work, (label or kind) + ".iwd")
        if not os.path.exists(archive):
            subprocess.run([maker, kind, archive] + list(options), check=True)
        return archive

    rows = [bench(kind, args.work, zarvok, floor, archive_of(kind), args.runs,
                  listing_only=kind == "images", sync=args.sync) for kind in args.only]
    if rows:
        summary(rows)
    if args.orders:
        orders = (("sorted", ()), ("round robin over 40", ("--order", "round-robin")),
                  ("round robin over 1,000", ("--order", "round-robin", "--directories", "1000")),
                  ("random", ("--order", "random")))
        rows = [bench(label, args.work, zarvok, floor,
                      archive_of("small", "small-" + "-".join(options).replace("--", "")
                                 if options else "small", options),
                      args.runs, sync=args.sync, peers=False) for label, options in orders]
        summary(rows)
    if args.rows:
        shapes = [(f"{n:,} small entries", "small", ("--entries", str(n)))
                  for n in (5000, 20000, 80000, 320000)]
        shapes += [(f"{mb / 1000:g} GB of large entries", "large", ("--megabytes", str(mb)))
                   for mb in ((100, 500, 2000) if args.big else (100, 500))]
        rows = [bench(label, args.work, zarvok, floor,
                      archive_of(kind, f"{kind}-{options[0][2:]}-{options[1]}", options),
                      args.runs, sync=args.sync, peers=False, tidy=True)
                for label, kind, options in shapes]
        summary(rows)
    if args.scaling:
        scaling(args.work, zarvok, floor, archive_of("large"), args.runs, args.sync)
    if args.syscalls:
        syscalls(args.work, zarvok, floor, archive_of("small"))
    if args.pcm:
        pcm(args.work, zarvok, maker, args.runs)


if __name__ == "__main__":
    main()
