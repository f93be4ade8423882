#!/usr/bin/python3
"""Turns motion capture exported by assimp (its JSON) into the clips of the
sample figures: the skeleton at rest (arms down, hips at the origin) and, for
each clip of a recipe file, every bone's pose as a rigid map from rest to
posed, with the hips' travel kept apart. make_figures reads what this writes.

usage: motion_clips.py RECIPES JSON_FOLDER OUT
"""
import json
import math
import os
import sys

import numpy as np

FRAME_STEP = 4  # keys every fourth capture frame: 30 a second
CAPTURE_RATE = 120.0
# The capture's names that the figures name otherwise.
RENAME = {"Hips": "Base", "RightLeg": "Leg2_Down", "RightHand": "Arm2_Hand", "Head": "HEAD"}


def quat_matrix(q):
    w, x, y, z = q
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                     [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                     [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])


def axis_angle(axis, angle):
    axis = np.asarray(axis, float)
    n = np.linalg.norm(axis)
    if n < 1e-9 or abs(angle) < 1e-9:
        return np.eye(3)
    x, y, z = axis / n
    c, s = math.cos(angle), math.sin(angle)
    return np.array([[c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
                     [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
                     [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)]])


def between(a, b):
    """The shortest rotation taking direction a to direction b."""
    a = a / np.linalg.norm(a)
    b = b / np.linalg.norm(b)
    axis = np.cross(a, b)
    return axis_angle(axis, math.atan2(np.linalg.norm(axis), float(np.dot(a, b))))


def rigid(r, t):
    m = np.eye(4)
    m[:3, :3] = r
    m[:3, 3] = t
    return m


class Capture:
    def __init__(self, path):
        with open(path) as f:
            data = json.load(f)
        self.nodes = []  # (name, parent, offset)
        self.walk(data["rootnode"], -1)
        self.channels = {c["name"]: c for c in data["animations"][0]["channels"]}

    def walk(self, node, parent):
        index = len(self.nodes)
        t = np.array(node["transformation"], float).reshape(4, 4)
        self.nodes.append((node["name"], parent, t[:3, 3].copy()))
        for child in node.get("children", []):
            self.walk(child, index)

    def globals(self, frame, rest_turns=None):
        """Every node's transform in the capture's space (column vectors)."""
        out = []
        for name, parent, offset in self.nodes:
            c = self.channels.get(name)
            if rest_turns is not None:
                position = offset
                r = rest_turns.get(name, np.eye(3))
            else:
                keys = c["positionkeys"] if c else None
                position = np.array(keys[min(frame, len(keys) - 1)][1], float) if keys else offset
                r = quat_matrix(c["rotationkeys"][min(frame, len(c["rotationkeys"]) - 1)][1]) if c else np.eye(3)
            local = rigid(r, position)
            out.append(local if parent < 0 else out[parent] @ local)
        return out

    def subtree(self, index):
        found = [index]
        for i, (_, parent, _) in enumerate(self.nodes):
            if parent in found:
                found.append(i)
        return found

    def find(self, name):
        return [n[0] for n in self.nodes].index(name)


def rest_pose(capture):
    """Zero rotations but for the arms, which hang down: the figure's rest."""
    turns = {"LeftArm": axis_angle([0, 0, 1], -1.35), "RightArm": axis_angle([0, 0, 1], 1.35)}
    # The capture's zero pose spreads the legs; the rest stands them straight.
    for thigh, shin in (("LeftUpLeg", "LeftLeg"), ("RightUpLeg", "RightLeg")):
        turns[thigh] = between(capture.nodes[capture.find(shin)][2], np.array([0.0, -1.0, 0.0]))
    g = capture.globals(0, turns)
    hips = g[0][:3, 3].copy()
    for m in g:
        m[:3, 3] -= hips
    return g


def bones(capture, rest):
    """One bone a joint (end sites excepted): from the joint to its first
    descendant that lies elsewhere."""
    out = []
    names = [n[0] for n in capture.nodes]
    for i, (name, parent, _) in enumerate(capture.nodes):
        if name.startswith("EndSite"):
            continue
        head = rest[i][:3, 3]
        tail = head
        j = i
        while True:
            children = [k for k, n in enumerate(capture.nodes) if n[1] == j]
            if not children:
                break
            j = children[0]
            if np.linalg.norm(rest[j][:3, 3] - head) > 1e-4:
                tail = rest[j][:3, 3]
                break
        if name == "Hips":
            tail = head
        p = parent
        out.append((i, RENAME.get(name, name), names[p] if p >= 0 else None, head, tail))
    return out


def envelope(shape, f):
    if shape == "hold":
        return 1.0
    if shape == "ramp":
        return 0.5 - 0.5 * math.cos(math.pi * min(f * 1.5, 1.0))
    if shape == "pulse":
        return math.sin(math.pi * f)
    if shape == "swing":
        return math.sin(2 * math.pi * f)
    if shape == "sweep":
        return 2.0 * f - 1.0
    raise ValueError("unknown shape " + shape)


def turn_about(g, indices, pivot, r):
    m = rigid(np.eye(3), pivot) @ rigid(r, np.zeros(3)) @ rigid(np.eye(3), -pivot)
    for k in indices:
        g[k] = m @ g[k]


def direction(g, a, b):
    d = g[b][:3, 3] - g[a][:3, 3]
    return d / np.linalg.norm(d)


def pose_layers(capture, g, layers, f):
    """The posing layers at fraction f of the clip, on the key's globals."""
    hips = capture.find("Hips")
    forward = g[hips][:3, :3] @ np.array([0.0, 0.0, 1.0])
    forward[1] = 0
    forward /= max(np.linalg.norm(forward), 1e-9)
    left = np.cross(np.array([0.0, 1.0, 0.0]), forward)
    for kind, amount, shape in layers:
        e = envelope(shape, f) * amount
        if kind == "spine":
            i = capture.find("LowerBack")
            turn_about(g, capture.subtree(i), g[i][:3, 3].copy(), axis_angle(left, math.radians(-e)))
        elif kind == "spineyaw":
            i = capture.find("LowerBack")
            turn_about(g, capture.subtree(i), g[i][:3, 3].copy(), axis_angle([0, 1, 0], math.radians(e)))
        elif kind == "fall":
            turn_about(g, range(len(g)), g[hips][:3, 3].copy(), axis_angle(left, math.radians(-e)))
        elif kind == "drop":
            for m in g:
                m[1, 3] -= e
        elif kind == "knees":
            for side in ("Left", "Right"):
                thigh, shin = capture.find(side + "UpLeg"), capture.find(side + "Leg")
                turn_about(g, capture.subtree(thigh), g[thigh][:3, 3].copy(), axis_angle(left, math.radians(-e)))
                turn_about(g, capture.subtree(shin), g[shin][:3, 3].copy(), axis_angle(left, math.radians(2 * e)))
        elif kind == "sit":
            for side in ("Left", "Right"):
                thigh, shin = capture.find(side + "UpLeg"), capture.find(side + "Leg")
                turn_about(g, capture.subtree(thigh), g[thigh][:3, 3].copy(), axis_angle(left, math.radians(-e)))
                turn_about(g, capture.subtree(shin), g[shin][:3, 3].copy(), axis_angle(left, math.radians(e)))
        elif kind in ("wave", "punch", "kick"):
            limb, end = {"wave": ("RightArm", "RightForeArm"), "punch": ("RightArm", "RightForeArm"),
                         "kick": ("RightUpLeg", "RightLeg")}[kind]
            i, j = capture.find(limb), capture.find(end)
            # From hanging down, raised forward by the amount.
            goal = axis_angle(left, math.radians(-e)) @ np.array([0.0, -1.0, 0.0])
            turn_about(g, capture.subtree(i), g[i][:3, 3].copy(), between(direction(g, i, j), goal))
    return g


def aim_arms(capture, g):
    """Both arms straight forward, as a gun is held."""
    hips = capture.find("Hips")
    forward = g[hips][:3, :3] @ np.array([0.0, 0.0, 1.0])
    forward[1] = 0
    forward /= max(np.linalg.norm(forward), 1e-9)
    goal = forward + np.array([0.0, -0.1, 0.0])
    for side in ("Left", "Right"):
        arm, fore, hand = (capture.find(side + n) for n in ("Arm", "ForeArm", "Hand"))
        turn_about(g, capture.subtree(arm), g[arm][:3, 3].copy(), between(direction(g, arm, fore), goal))
        turn_about(g, capture.subtree(fore), g[fore][:3, 3].copy(), between(direction(g, fore, hand), goal))


def heading(m):
    f = m[:3, :3] @ np.array([0.0, 0.0, 1.0])
    return math.atan2(f[0], f[2])


def make_clip(capture, rest, ref_height, first, last, options):
    frames = list(range(first, last + 1, FRAME_STEP))
    if "reverse" in options:
        frames.reverse()
    if "pingpong" in options:
        frames = frames + frames[-2::-1]
    hips = capture.find("Hips")
    keyed = [capture.globals(f) for f in frames]
    start = keyed[0][hips][:3, 3].copy()
    align, drift = 0.0, 0.0
    if "straighten" in options:
        chord = keyed[-1][hips][:3, 3] - start
        align = -math.atan2(chord[0], chord[2])
        drift = heading(keyed[-1][hips]) - heading(keyed[0][hips])
        drift = math.atan2(math.sin(drift), math.cos(drift))
    turn = math.radians(float(options.get("turn", 0.0)))
    rest_inverse = [np.linalg.inv(m) for m in rest]
    keys = []
    for n, g in enumerate(keyed):
        f = n / max(len(keyed) - 1, 1)
        hip = g[hips][:3, 3].copy()
        travel = axis_angle([0, 1, 0], align + turn) @ (hip - start)
        travel[1] = hip[1] - ref_height
        if "inplace" in options:
            travel[0] = travel[2] = 0.0
        # About the hips: straightened, turned, the drift taken out by the key.
        r = axis_angle([0, 1, 0], align + turn - drift * f)
        pivot = rigid(np.eye(3), np.array([0.0, ref_height, 0.0]))
        to_origin = rigid(np.eye(3), np.array([-hip[0], -ref_height, -hip[2]]))
        g = [pivot @ rigid(r, np.zeros(3)) @ to_origin @ m for m in g]
        for m in g:
            m[1, 3] -= ref_height
        if "aim" in options:
            aim_arms(capture, g)
        pose_layers(capture, g, options.get("layers", []), f)
        keys.append((travel, [g[i] @ rest_inverse[i] for i in range(len(g))]))
    return keys


def parse_recipes(path):
    sources, clips = {}, []
    with open(path) as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "source":
                sources[words[1]] = (words[2], int(words[3]), int(words[4]))
            elif words[0] == "clip":
                options = {"layers": []}
                i = 3
                rest = words[3:]
                i = 0
                while i < len(rest):
                    w = rest[i]
                    if w in ("reverse", "pingpong", "straighten", "inplace", "aim"):
                        options[w] = True
                        i += 1
                    elif w in ("rate", "turn"):
                        options[w] = float(rest[i + 1])
                        i += 2
                    else:
                        options["layers"].append((w, float(rest[i + 1]), rest[i + 2]))
                        i += 3
                clips.append((words[1], words[2], options))
            else:
                raise SystemExit("%s: unknown line %r" % (path, line))
    return sources, clips


def main():
    recipes, folder, out = sys.argv[1:4]
    sources, clips = parse_recipes(recipes)
    captures = {}
    for file, _, _ in sources.values():
        if file not in captures:
            captures[file] = Capture(os.path.join(folder, file))
    skeleton = captures["01_01.json"]
    rest = rest_pose(skeleton)
    # The height the hips stand at while standing: the standing window's
    # lowest point meets the rest pose's.
    stand = sources["stand"]
    g = skeleton.globals(stand[1])
    rest_low = min(m[1, 3] for m in rest)
    ref_height = min(m[1, 3] for m in g) - rest_low
    with open(out, "w") as f:
        bone_list = bones(skeleton, rest)
        f.write("bones %d\n" % len(bone_list))
        names = {b[0]: b[1] for b in bone_list}
        for i, name, parent, head, tail in bone_list:
            p = RENAME.get(parent, parent) if parent else "-"
            f.write("%s %s %s %s\n" % (name, p, " ".join("%.6f" % v for v in head), " ".join("%.6f" % v for v in tail)))
        index = [b[0] for b in bone_list]
        for name, source, options in clips:
            file, first, last = sources[source]
            capture = captures[file]
            keys = make_clip(capture, rest, ref_height, first, last, options)
            duration = FRAME_STEP / CAPTURE_RATE / options.get("rate", 1.0)
            f.write("clip %s %d %.8f\n" % (name, len(keys), duration))
            for travel, maps in keys:
                f.write("travel %s\n" % " ".join("%.6f" % v for v in travel))
                for i in index:
                    m = maps[i]
                    f.write(" ".join("%.6f" % v for v in m[:3, :4].reshape(-1)) + "\n")


if __name__ == "__main__":
    main()
