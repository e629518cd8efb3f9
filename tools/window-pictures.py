#!/usr/bin/env python3
"""The window's pictures as the X server holds them, kept by one build and checked against another.

Every case runs the adjustment screen (/S), which holds one picture until a key comes, on an Xvfb
of its own, and reads back what the server shows with xwd: the window's default size and full
screen at sizes from a screen saver's preview to 4K, every adapter's mode, every --scale, with
SDL's software renderer and with its default choice.

    tools/window-pictures.py keep FOLDER [--binary build/wirescape] [--only TEXT]
    tools/window-pictures.py check FOLDER [--binary build/wirescape] [--only TEXT]
                             [--kept-renderer software|default] [--environment NAME=VALUE]...

check says, for every case, whether the picture is the kept one exactly, or else the largest
difference of a channel and how many pixels differ. Nearest scaling must be exact; smoothing may
differ by one level a channel. --kept-renderer compares each case with what was kept for the
other renderer; --environment gives the program more of an environment.
"""

import argparse
import os
import struct
import subprocess
import sys
import time
import zlib

# (server width, server height, --display): the window is 960 x 720 on a larger server.
SCREENS = [(1280, 800, "window"), (1920, 1080, "fullscreen"), (3840, 2160, "fullscreen"),
           (1000, 500, "fullscreen"), (700, 900, "fullscreen"), (400, 300, "fullscreen"),
           (1366, 768, "fullscreen"), (800, 600, "fullscreen"), (1280, 960, "fullscreen")]
ADAPTERS = ["vga", "ega", "cga"]
SCALES = ["nearest", "sharp", "smooth"]
RENDERERS = ["software", "default"]


def cases():
    for renderer in RENDERERS:
        for width, height, display in SCREENS:
            for adapter in ADAPTERS:
                for scale in SCALES:
                    name = f"{renderer}-{display}-{width}x{height}-{adapter}-{scale}"
                    yield name, renderer, width, height, display, adapter, scale


def read_xwd(data):
    """(width, height, rows of 0xRRGGBB as bytes R G B) of a 24- or 32-bit xwd picture."""
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line, colours = header[7], header[11], header[12], header[19]
    if bits_per_pixel != 32:
        raise RuntimeError(f"xwd picture of {bits_per_pixel} bits a pixel")
    start = header_size + colours * 12
    packed = bytearray()
    for y in range(height):
        packed += data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
    # Least significant byte first, the pixels are B G R x; else x R G B.
    red, green, blue = (2, 1, 0) if byte_order == 0 else (1, 2, 3)
    pixels = bytearray(width * height * 3)
    pixels[0::3] = packed[red::4]
    pixels[1::3] = packed[green::4]
    pixels[2::3] = packed[blue::4]
    return width, height, bytes(pixels)


def capture(binary, more_environment, renderer, width, height, display, adapter, scale):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               f"{width}x{height}x24", "-nolisten", "tcp"],
                              pass_fds=[write_end], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as answer:
        name = ":" + answer.readline().strip()
    variables = {"PATH": "/usr/bin:/bin", "DISPLAY": name, **more_environment}
    if renderer == "software":
        variables["SDL_RENDER_DRIVER"] = "software"
    program = subprocess.Popen([binary, f"--display={display}", f"--adapter={adapter}",
                                f"--scale={scale}", "/S"], env=variables,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    target = ["-root"] if display == "fullscreen" else ["-name", "wirescape"]
    try:
        last = None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            time.sleep(0.3)
            shot = subprocess.run(["xwd", "-silent", *target], env=variables,
                                  capture_output=True)
            if shot.returncode != 0 or len(shot.stdout) < 100:
                continue
            picture = read_xwd(shot.stdout)
            # Shown, and the same twice running: the adjustment screen holds its picture.
            if any(picture[2]) and picture == last:
                return picture
            last = picture
        raise RuntimeError("the picture never settled")
    finally:
        program.terminate()
        program.wait()
        server.terminate()
        server.wait()


def compare(kept, shown):
    """(largest difference of a channel, pixels that differ), or None for sizes that differ."""
    if kept[:2] != shown[:2]:
        return None
    width = kept[0]
    largest, differing = 0, 0
    row_bytes = width * 3
    for start in range(0, len(kept[2]), row_bytes):
        a, b = kept[2][start:start + row_bytes], shown[2][start:start + row_bytes]
        if a == b:
            continue
        for x in range(0, row_bytes, 3):
            d = max(abs(a[x + i] - b[x + i]) for i in range(3))
            if d:
                differing += 1
                largest = max(largest, d)
    return largest, differing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("action", choices=["keep", "check"])
    parser.add_argument("folder")
    parser.add_argument("--binary", default="build/wirescape")
    parser.add_argument("--only", default="", help="only the cases whose name holds this")
    parser.add_argument("--kept-renderer", choices=RENDERERS)
    parser.add_argument("--environment", action="append", default=[])
    options = parser.parse_args()
    more_environment = dict(variable.split("=", 1) for variable in options.environment)
    os.makedirs(options.folder, exist_ok=True)
    failures = 0
    for name, *case in cases():
        if options.only not in name:
            continue
        picture = capture(options.binary, more_environment, *case)
        kept_name = name
        if options.kept_renderer:
            kept_name = options.kept_renderer + name[len(case[0]):]
        path = os.path.join(options.folder, kept_name + ".rgb.z")
        if options.action == "keep":
            with open(path, "wb") as file:
                file.write(struct.pack("<II", *picture[:2]) + zlib.compress(picture[2]))
            print(f"{name}: kept", flush=True)
            continue
        with open(path, "rb") as file:
            data = file.read()
        kept = (*struct.unpack("<II", data[:8]), zlib.decompress(data[8:]))
        result = compare(kept, picture)
        smoothing = name.endswith("-sharp") or name.endswith("-smooth")
        if result is None:
            verdict, good = f"size {picture[0]} x {picture[1]}, kept {kept[0]} x {kept[1]}", False
        elif result == (0, 0):
            verdict, good = "exact", True
        else:
            verdict = f"differs by up to {result[0]} in {result[1]} pixels"
            good = smoothing and result[0] <= 1
        failures += 0 if good else 1
        print(f"{name}: {verdict}{'' if good else '  <-- outside what is allowed'}", flush=True)
    if options.action == "check":
        print("all within what is allowed" if failures == 0 else f"{failures} cases outside")
        sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
