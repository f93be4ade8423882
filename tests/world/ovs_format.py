#!/usr/bin/env python3
"""The sky folders' ".OVS" settings files described with construct from the
format's tables (not from the engine's reader): "Flare.OVS" (tag, a mark,
the flare direction) and "Lighting.OVS" / "DynamicLighting.OVS" (tag, a
version, three 68-byte lights and, in version 1, the fog block). Prints one
line per file given: its kind, length and every field as "name=value", the
floats with nine significant digits."""

import sys

from construct import Array, Const, Float32l, If, Int32sl, Struct, Terminated

Colour = Array(4, Float32l)
Light = Struct("direction" / Array(4, Float32l), "intensity" / Float32l, "ambient" / Colour, "diffuse" / Colour,
               "specular" / Colour)
Fog = Struct("range" / Float32l, "colour" / Colour, "intensity" / Float32l)
Lighting = Struct("tag" / Const(b"QZ2"), "version" / Int32sl, "lights" / Array(3, Light),
                  "fog" / If(lambda this: this.version == 1, Fog), Terminated)
Flare = Struct("tag" / Const(b"QZ2"), "mark" / Int32sl, "direction" / Array(3, Float32l), Terminated)


def numbers(values):
    return ",".join("%.9g" % v for v in values)


for path in sys.argv[1:]:
    data = open(path, "rb").read()
    fields = ["length=%d" % len(data)]
    if path.upper().endswith("FLARE.OVS"):
        f = Flare.parse(data)
        fields += ["mark=%d" % f.mark, "flare=" + numbers(f.direction)]
    else:
        f = Lighting.parse(data)
        fields.append("version=%d" % f.version)
        for i, light in enumerate(f.lights):
            fields.append("light%d=%s" % (i, numbers(list(light.direction) + [light.intensity] + list(light.ambient) +
                                                    list(light.diffuse) + list(light.specular))))
        if f.fog is not None:
            fields.append("fog=" + numbers([f.fog.range] + list(f.fog.colour) + [f.fog.intensity]))
    print(" ".join(fields))
