#!/usr/bin/env python3
"""Reads every #include "..." under src/ and checks the shape of the layers:

- no include loops;
- the program's folders (driver, render, motion, startup, scenes) include nothing of
  src/platform/ but the operations (platform/services.h), and the entry point (driver/main.cpp)
  the start header (platform/start.h) besides;
- no file outside src/platform/frontends/ includes a front-end's header, except the table's own
  (platform/frontends/table.h);
- nothing runs from the host, the machine or the adapter up into a front-end, directly or not.

Prints each breach and exits 1, or exits 0 in silence."""
import os
import re
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
root = os.path.normpath(root)
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

files = {}
for folder, _, names in os.walk(root):
    for name in names:
        if name.endswith((".h", ".cpp")):
            path = os.path.relpath(os.path.join(folder, name), root)
            with open(os.path.join(folder, name), encoding="utf-8") as source:
                files[path] = include.findall(source.read())

breaches = []
for path, includes in sorted(files.items()):
    for included in includes:
        if included not in files:
            breaches.append(f"{path}: includes {included}, which is not under src/")

program_folders = ("driver/", "render/", "motion/", "startup/", "scenes/")
for path, includes in sorted(files.items()):
    allowed = {"platform/services.h"}
    if path == "driver/main.cpp":
        allowed.add("platform/start.h")
    if path.startswith(program_folders):
        for included in includes:
            if included.startswith("platform/") and included not in allowed:
                breaches.append(f"{path}: the program includes {included}")
    if not path.startswith("platform/frontends/"):
        for included in includes:
            if included.startswith("platform/frontends/") and included != "platform/frontends/table.h":
                breaches.append(f"{path}: includes the front-end header {included}")


def reachable(start):
    seen, stack = set(), [start]
    while stack:
        for included in files.get(stack.pop(), []):
            if included not in seen:
                seen.add(included)
                stack.append(included)
    return seen


core = [path for path in files if re.match(
    r"platform/(host[^/]*|machine|adapter)\.(h|cpp)$", path)]
for path in sorted(core):
    for included in sorted(reachable(path)):
        if included.startswith("platform/frontends/"):
            breaches.append(f"{path}: reaches the front-end header {included}")

# Loops: a depth-first walk that meets a header still on its path.
state = {}


def walk(path, trail):
    state[path] = "open"
    for included in files.get(path, []):
        if state.get(included) == "open":
            loop = trail[trail.index(included):] + [included]
            breaches.append("include loop: " + " -> ".join(loop))
        elif included not in state:
            walk(included, trail + [included])
    state[path] = "done"


for path in sorted(files):
    if path not in state:
        walk(path, [path])

for breach in breaches:
    print(breach)
sys.exit(1 if breaches else 0)
