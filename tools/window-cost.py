#!/usr/bin/env python3
"""What the window front-end costs the machine, measured beside a screen-saver hack.

Each case runs the program on an Xvfb of its own, and the CPU both of them spend (utime + stime
from /proc/PID/stat) over the same stretch is the cost, as a percentage of one core. XScreenSaver's
nerverot, in a 960 x 720 window on an Xvfb of its own, is measured in the same run, so the figures
can be read against it whatever else the machine is doing. The first picture is the first present
(WIRESCAPE_PRESENT_LOG) after the program was started, over a few short runs.

    tools/window-cost.py [--seconds 20] [--seed 5] [--cases window,fullscreen-1080p,...]
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

NERVEROT = "/usr/libexec/xscreensaver/nerverot"
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")

# name: (screen width, screen height, --display, renderer: "software" or "default")
CASES = {
    "window": (1280, 800, "window", "software"),
    "window-default-renderer": (1280, 800, "window", "default"),
    "fullscreen-1080p": (1920, 1080, "fullscreen", "software"),
    "fullscreen-1080p-default-renderer": (1920, 1080, "fullscreen", "default"),
    "fullscreen-4k": (3840, 2160, "fullscreen", "software"),
    "fullscreen-4k-default-renderer": (3840, 2160, "fullscreen", "default"),
}


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        # The command name is in parentheses and may hold blanks; the fields follow it.
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


class Server:
    def __init__(self, width, height):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as answer:
            self.display = ":" + answer.readline().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()


def environment(display, renderer, more=None):
    variables = {"PATH": "/usr/bin:/bin", "DISPLAY": display}
    if renderer == "software":
        variables["SDL_RENDER_DRIVER"] = "software"
    variables.update(more or {})
    return variables


def measure(command, width, height, renderer, seconds, warm_up_seconds):
    """Percent of a core the client and the server spend over the stretch."""
    server = Server(width, height)
    try:
        client = subprocess.Popen(command, env=environment(server.display, renderer),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(warm_up_seconds)
        if client.poll() is not None:
            raise RuntimeError(f"{command[0]} ended with status {client.returncode}")
        first = (cpu_ticks(client.pid), cpu_ticks(server.process.pid))
        started = time.monotonic()
        time.sleep(seconds)
        last = (cpu_ticks(client.pid), cpu_ticks(server.process.pid))
        elapsed = time.monotonic() - started
        client.send_signal(signal.SIGTERM)
        client.wait()
    finally:
        server.stop()
    return tuple(100.0 * (after - before) / TICKS_PER_SECOND / elapsed
                 for before, after in zip(first, last))


def first_picture_milliseconds(binary, case, seed, runs):
    """The median and the range, over the runs, of the time to the first present."""
    width, height, display, renderer = CASES[case]
    times = []
    for _ in range(runs):
        server = Server(width, height)
        try:
            with tempfile.TemporaryDirectory() as folder:
                log = os.path.join(folder, "presents.txt")
                started = time.monotonic_ns()
                subprocess.run([binary, f"--display={display}", f"--seed={seed}", "--seconds=0.5"],
                               env=environment(server.display, renderer,
                                               {"WIRESCAPE_PRESENT_LOG": log}),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
                with open(log) as presents:
                    first_present = int(presents.readline())
                times.append((first_present - started) / 1e6)
        finally:
            server.stop()
    return statistics.median(times), min(times), max(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default="build/wirescape")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--warm-up", type=float, default=2)
    parser.add_argument("--seed", type=int, default=5)
    parser.add_argument("--scale", default="nearest")
    parser.add_argument("--cases", default=",".join(CASES))
    parser.add_argument("--first-picture-runs", type=int, default=5)
    options = parser.parse_args()
    cases = [case for case in options.cases.split(",") if case]
    for case in cases:
        if case not in CASES:
            sys.exit(f"no case {case}; the cases are {', '.join(CASES)}")

    rows = []
    if os.path.exists(NERVEROT):
        client, server = measure([NERVEROT, "-geometry", "960x720+0+0"], 1280, 800, "default",
                                 options.seconds, options.warm_up)
        nerverot = client + server
        rows.append(("nerverot 960 x 720", client, server, ""))
    else:
        nerverot = None
        print(f"no {NERVEROT} (Debian's xscreensaver-data-extra): no reference", file=sys.stderr)
    for case in cases:
        width, height, display, renderer = CASES[case]
        command = [options.binary, f"--display={display}", f"--seed={options.seed}",
                   f"--scale={options.scale}"]
        client, server = measure(command, width, height, renderer, options.seconds,
                                 options.warm_up)
        first = ""
        if display == "fullscreen" and options.first_picture_runs > 0:
            median, low, high = first_picture_milliseconds(options.binary, case, options.seed,
                                                           options.first_picture_runs)
            first = f"{median:.0f} ms ({low:.0f}-{high:.0f})"
        rows.append((case, client, server, first))

    print(f"seed {options.seed}, --scale={options.scale}, {options.seconds:g} s a case")
    print(f"{'case':36} {'client':>7} {'server':>7} {'total':>7} {'x nerverot':>10}  first picture")
    for name, client, server, first in rows:
        total = client + server
        ratio = f"{total / nerverot:.2f}" if nerverot else "-"
        print(f"{name:36} {client:6.1f}% {server:6.1f}% {total:6.1f}% {ratio:>10}  {first}")


if __name__ == "__main__":
    main()
