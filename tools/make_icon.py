#!/usr/bin/env python3
"""Writes packaging/wirescape.svg: the nested-cubes scene, three cubes joined corner to corner,
turned and seen in perspective, in VGA colours on a black screen. Run again after changing it."""
import math
import pathlib

size = 256
# The turn of the nest: enough about two axes that all twelve edges of each cube show.
angle_x, angle_y = math.radians(-24), math.radians(33)
viewer_distance = 4.2
colours = ["#55FFFF", "#FF55FF", "#FFFF55", "#55FF55"]  # light cyan, magenta, yellow, green


def project(x, y, z):
    # Turn about y, then about x, then divide by the distance from the viewer.
    x, z = x * math.cos(angle_y) + z * math.sin(angle_y), -x * math.sin(angle_y) + z * math.cos(angle_y)
    y, z = y * math.cos(angle_x) - z * math.sin(angle_x), y * math.sin(angle_x) + z * math.cos(angle_x)
    factor = viewer_distance / (viewer_distance + z)
    return size / 2 + x * factor * 56, size / 2 - y * factor * 56


corners = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
edges = [(a, b) for a in range(8) for b in range(a + 1, 8)
         if sum(p != q for p, q in zip(corners[a], corners[b])) == 1]
scales = [1.0, 2 / 3, 1 / 3]

lines = []
for cube, scale in enumerate(scales):
    points = [project(*(c * scale for c in corner)) for corner in corners]
    for a, b in edges:
        lines.append((colours[cube], points[a], points[b]))
outer = [project(*corner) for corner in corners]
inner = [project(*(c * scales[-1] for c in corner)) for corner in corners]
for a, b in zip(outer, inner):
    lines.append((colours[3], a, b))

body = "\n".join(
    f'  <line x1="{a[0]:.1f}" y1="{a[1]:.1f}" x2="{b[0]:.1f}" y2="{b[1]:.1f}" stroke="{colour}"/>'
    for colour, a, b in lines)
svg = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">
  <title>wirescape</title>
  <rect x="8" y="8" width="{size - 16}" height="{size - 16}" rx="24" fill="#000000"/>
  <g stroke-width="5" stroke-linecap="round" fill="none">
{body}
  </g>
</svg>
"""
path = pathlib.Path(__file__).resolve().parent.parent / "packaging" / "wirescape.svg"
path.write_text(svg)
