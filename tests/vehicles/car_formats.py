#!/usr/bin/python3
"""The car definition (.QZC), camera mode (.CAM) and four car message layouts
written down with python3-construct, apart from the game's code: the tests
build fixtures with it and parse what the game writes.

  car_formats.py build <kind> <out file> name=value ...
  car_formats.py parse <kind> <file>

Kinds: qzc, cam, input, data, init, weapon. Lists are comma-separated; a
parse prints one name=value line per field, floats as exact decimals of
their 32-bit values, lists comma-separated.
"""
import os
import sys

from construct import (Bytes, Const, Float32l, If, Int8sl, Int8ul, Int16ul, Int32sl, Int32ul,
                       PrefixedArray, Struct, this)

QZC = Struct(
    "magic" / Const(b"QZ2"),
    "header1" / Int32sl,
    "header2" / Int32sl,
    "version" / Int32sl,
    "nameKey" / Int32sl,
    "forwardGears" / Int32sl,
    "gearRatios" / PrefixedArray(Int32sl, Float32l),
    "differentialRatio" / Float32l,
    "transmissionEfficiency" / Float32l,
    "torqueCurve" / PrefixedArray(Int32sl, Float32l),
    "torqueScale" / If(this.version >= 3, Float32l),
    "rollFriction" / Float32l,
    "aeroFriction" / Float32l,
    "rotationalFriction" / Float32l,
    "spare" / Float32l,
    "mass" / Float32l,
    "trafficMultiplier" / Int32sl,
    "parkedMultiplier" / Int32sl,
    "brakePower" / If(this.version >= 1, Float32l),
    "suspensionErp" / If(this.version >= 1, Float32l),
    "suspensionCfm" / If(this.version >= 1, Float32l),
    "steeringAngle" / If(this.version >= 2, Float32l),
    "accel1PitchRpm" / If(this.version >= 4, Float32l),
    "accel2PitchRpm" / If(this.version >= 4, Float32l),
    "accel2MinRpm" / If(this.version >= 4, Float32l),
    "accel2MaxRpm" / If(this.version >= 4, Float32l),
    "accel2MinVolume" / If(this.version >= 4, Float32l),
    "accel2MaxVolume" / If(this.version >= 4, Float32l),
    "collisionErp" / If(this.version >= 5, Float32l),
    "collisionCfm" / If(this.version >= 5, Float32l),
    "time0To100" / If(this.version >= 5, Float32l),
    "time0To160" / If(this.version >= 5, Float32l),
    "topSpeed" / If(this.version >= 5, Float32l),
    "weight" / If(this.version >= 6, Float32l),
    "carClass" / If(this.version >= 5, Int32sl),
)

CAM = Struct(
    "magic" / Const(b"QZ2"),
    "version" / Int32sl,
    "offset" / Float32l[3],
    "rotation" / Float32l[4],
    "lookAt" / Float32l[3],
    "fov" / Float32l,
    "showTarget" / Int8ul,
    "rigid" / Int8ul,
)

INPUT = Struct(
    "throttle" / Float32l,
    "brake" / Float32l,
    "steering" / Float32l,
    "handbrake" / Float32l,
    "gear" / Int32sl,
    "buttons" / Int32ul,
    "aimOrigin" / Float32l[3],
    "aimDirection" / Float32l[3],
    "aimTarget" / Int32sl,
    "unused" / Const(0, Int32sl),
)

DATA = Struct(
    "position" / Float32l[3],
    "rotation" / Float32l[4],
    "velocity" / Float32l[3],
    "angularVelocity" / Float32l[3],
    "throttle" / Int8ul,
    "brake" / Int8ul,
    "handbrake" / Int8ul,
    "steering" / Int8sl,
    "gear" / Int8sl,
    "unused1" / Const(0, Int8ul),
    "rpmWord" / Int16ul,
    "healthLights" / Int8ul,
    "boost" / Int8ul,
    "flags" / Int8ul,
    "unused2" / Const(0, Int8ul),
)

INIT = Struct("specialId" / Int32sl)

WEAPON = Struct("weaponType" / Int32sl, "weaponId" / Int32sl)

KINDS = {"qzc": QZC, "cam": CAM, "input": INPUT, "data": DATA, "init": INIT, "weapon": WEAPON}
SIZES = {"input": 56, "data": 64, "init": 4, "weapon": 8, "cam": 53}


def value(text):
    if "," in text or text == "":
        return [value(t) for t in text.split(",") if t != ""]
    try:
        return int(text, 0)
    except ValueError:
        return float(text)


def show(v):
    if isinstance(v, list):
        return ",".join(show(x) for x in v)
    if isinstance(v, float):
        return repr(v)
    return str(v)


def build(kind, out, pairs):
    fields = {}
    for pair in pairs:
        name, _, text = pair.partition("=")
        fields[name] = value(text)
    if kind == "qzc":
        fields.setdefault("header1", 0)
        fields.setdefault("header2", 32)
        # Fields the version does not have are left out.
        for sub in QZC.subcons:
            if sub.name != "magic":
                fields.setdefault(sub.name, None)
    if kind == "cam":
        fields.setdefault("version", 2)
    data = KINDS[kind].build(fields)
    if kind in SIZES:
        assert len(data) == SIZES[kind], (kind, len(data))
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(data)


def parse(kind, path):
    with open(path, "rb") as f:
        data = f.read()
    if kind in SIZES:
        assert len(data) == SIZES[kind], (kind, len(data))
    record = KINDS[kind].parse(data)
    if kind == "qzc":
        expected = len(QZC.build(record))
        assert expected == len(data), ("trailing bytes", len(data), expected)
    for sub in KINDS[kind].subcons:
        name = sub.name
        if name in ("magic", "unused", "unused1", "unused2"):
            continue
        v = record[name]
        if v is None:
            continue
        print(f"{name}={show(list(v) if not isinstance(v, (int, float)) else v)}")


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "build":
        build(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif len(sys.argv) == 4 and sys.argv[1] == "parse":
        parse(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
