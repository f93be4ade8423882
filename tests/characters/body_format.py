#!/usr/bin/python3
"""The driver body file ("Players\\<name>.QZC") written down with
python3-construct, apart from the game's code: the tests build fixtures with
it and parse every file the body writer makes.

  body_format.py build <out file> version=V joint=P,C,MASS,B,E1,LO1,HI1,J1,J2,E2,LO2,HI2,J3,J4 ... move=FILE ...
  body_format.py parse <file>

A joint's B and enable flags are integers, the rest floats; a version below
1 leaves the enable flags out, below 2 the move files. A parse prints
"version=V", then one "joint=" line an entry and one "move=" line a file,
floats as exact decimals of their 32-bit values.
"""
import sys

from construct import Const, Float32l, If, Int32sl, PascalString, PrefixedArray, Struct, this

NAME = PascalString(Int32sl, "latin-1")

ENTRY = Struct(
    "parent" / NAME,
    "child" / NAME,
    "mass" / Float32l,
    "valueB" / Int32sl,
    "limit1Enabled" / If(this._root.version > 0, Int32sl),
    "limit1Low" / Float32l,
    "limit1High" / Float32l,
    "joint1" / Float32l,
    "joint2" / Float32l,
    "limit2Enabled" / If(this._root.version > 0, Int32sl),
    "limit2Low" / Float32l,
    "limit2High" / Float32l,
    "joint3" / Float32l,
    "joint4" / Float32l,
)

BODY = Struct(
    "magic" / Const(b"QZ2"),
    "header1" / Int32sl,
    "header2" / Int32sl,
    "version" / Int32sl,
    "entries" / PrefixedArray(Int32sl, ENTRY),
    "moves" / If(this.version > 1, PrefixedArray(Int32sl, NAME)),
)

FIELDS = ["mass", "valueB", "limit1Enabled", "limit1Low", "limit1High", "joint1", "joint2", "limit2Enabled",
          "limit2Low", "limit2High", "joint3", "joint4"]
INTS = {"valueB", "limit1Enabled", "limit2Enabled"}


def number(text, field):
    return int(text) if field in INTS else float(text)


def build(path, args):
    version, entries, moves = 2, [], []
    for arg in args:
        key, value = arg.split("=", 1)
        if key == "version":
            version = int(value)
        elif key == "joint":
            parts = value.split(",")
            entry = {"parent": parts[0], "child": parts[1]}
            for field, text in zip(FIELDS, parts[2:]):
                entry[field] = number(text, field)
            if version <= 0:
                entry["limit1Enabled"] = entry["limit2Enabled"] = None
            entries.append(entry)
        elif key == "move":
            moves.append(value)
    data = BODY.build({"header1": 0, "header2": 0, "version": version, "entries": entries,
                       "moves": moves if version > 1 else None})
    with open(path, "wb") as f:
        f.write(data)


def exact(v):
    return repr(float(v)) if isinstance(v, float) else str(v)


def parse(path):
    with open(path, "rb") as f:
        body = BODY.parse(f.read())
    print("version=%d" % body.version)
    for e in body.entries:
        values = [e[name] if e[name] is not None else 0 for name in FIELDS]
        print("joint=" + ",".join([e.parent, e.child] + [exact(v) for v in values]))
    for m in body.moves or []:
        print("move=" + m)


if __name__ == "__main__":
    if sys.argv[1] == "build":
        build(sys.argv[2], sys.argv[3:])
    else:
        parse(sys.argv[2])
