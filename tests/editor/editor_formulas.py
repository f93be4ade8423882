#!/usr/bin/python3
"""The editor's canvas formulas worked out apart from its code, in exact
integers (divisions truncate toward zero) and, for the arrowhead, doubles.
Reads one case a line from the file given and prints one answer a line:

  near AX AY BX BY X Y        1 when (X, Y) is within 2 units of the line
                              between the centres A and B, else 0
  border L T R B PX PY        where the segment from the rectangle's centre
                              toward P leaves it: X Y
  arrow FX FY TX TY EX EY     the outer ends of the arrowhead's strokes at E
                              for the direction F to T: X1 Y1 X2 Y2
  canvas PX PY SX SY V W      a window point with scroll S at zoom V/W: X Y
  wheel DELTA ZOOM            the zoom after a wheel turn
  zoom VALUE ZOOM             the zoom after choosing a value
  more ZOOM | less ZOOM       the zoom after Zoom More or Zoom Less
"""
import math
import sys


def div(n, d):
    """n / d truncated toward zero; 0 for d == 0."""
    if d == 0:
        return 0
    q = abs(n) // abs(d)
    return q if (n >= 0) == (d >= 0) else -q


def near(ax, ay, bx, by, x, y):
    if bx < ax:
        ax, ay, bx, by = bx, by, ax, ay
    if not (ax <= x <= bx and min(ay, by) <= y <= max(ay, by)):
        return 0
    dx, dy = bx - ax, by - ay
    if dx == 0 and dy == 0:
        return 0
    a, b = x - ax, y - ay
    # g = slope * a, or b / slope, as exact fractions.
    if abs(dy) < abs(dx):
        return int(abs(b - div(a * dy, dx)) <= 2)
    return int(abs(a - div(b * dx, dy)) <= 2)


def border(l, t, r, b, px, py):
    hw, hh = div(r - l, 2), div(b - t, 2)
    dx, dy = px - div(l + r, 2), py - div(t + b, 2)
    # Steeper than the diagonal: height < |dy| / |dx| * width.
    if (b - t) * abs(dx) < abs(dy) * (r - l):
        x = l + hw if dy == 0 else div((l + hw) * abs(dy) + hh * dx, abs(dy))
        return x, (t if dy < 0 else b)
    y = t + hh if dx == 0 else div((t + hh) * abs(dx) + hw * dy, abs(dx))
    return (r if dx >= 0 else l), y


def arrow(fx, fy, tx, ty, ex, ey):
    dx, dy = float(tx - fx), float(ty - fy)
    distance = math.sqrt(dx * dx + dy * dy)
    c, s = dx / distance, dy / distance
    out = []
    for ox, oy in ((-20.0, -4.0), (-20.0, 4.0)):
        out += [ex + int(ox * c - oy * s), ey + int(ox * s + oy * c)]
    return out


def canvas(px, py, sx, sy, v, w):
    return div(px * w, v) + div(sx * w, v), div(py * w, v) + div(sy * w, v)


def wheel(delta, zoom):
    z = div(delta, 10) + zoom
    return z if 5 < z < 200 else zoom


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            name, n = words[0], [int(w) for w in words[1:]]
            if name == "near":
                out = [near(*n)]
            elif name == "border":
                out = border(*n)
            elif name == "arrow":
                out = arrow(*n)
            elif name == "canvas":
                out = canvas(*n)
            elif name == "wheel":
                out = [wheel(*n)]
            elif name == "zoom":
                out = [n[0] if 6 <= n[0] < 200 else n[1]]
            elif name == "more":
                out = [n[0] + 25]
            elif name == "less":
                out = [n[0] - 25 if n[0] >= 26 else n[0]]
            else:
                raise SystemExit("unknown case " + name)
            print(" ".join(str(v) for v in out))


if __name__ == "__main__":
    main()
