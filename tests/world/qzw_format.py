#!/usr/bin/env python3
"""The ".QZW" world file described with construct, section by section and
field by field, from the format's own tables (not from the engine's reader).
Parses each file given and prints one line of counts per file, as
"name=value" pairs, for the world tests to hold against the loader's."""

import sys

from construct import (Array, Bytes, Const, Float32l, If, IfThenElse, Int8ul, Int16ul, Int32sl, PascalString,
                       Prefixed, PrefixedArray, GreedyBytes, Struct, Terminated, this)

# A 32-bit length, then one byte per character.
String = PascalString(Int32sl, "latin-1")
Vec3 = Array(3, Float32l)
Quat = Array(4, Float32l)
Ints = PrefixedArray(Int32sl, Int32sl)

Header = Struct("magic" / Const(b"QZ2"), "first" / Int32sl, "format" / Int32sl, "third" / Int32sl)

Triangle = Struct("a" / Int32sl, "b" / Int32sl, "c" / Int32sl, "object" / Int32sl)
Collision = Struct(
    "vertices" / PrefixedArray(Int32sl, Vec3),
    "triangles" / PrefixedArray(Int32sl, Triangle),
    "centre" / Vec3,
    "half" / Vec3,
)

RoadNode = Struct("id" / Int32sl, "position" / Vec3, "nodeFloat" / Float32l, "links" / Ints, "value" / Int32sl)
PathNode = Struct("position" / Vec3, "links" / Ints)
DecoNode = Struct("position" / Vec3, "nodeFloat" / Float32l, "links" / Ints)
DecoObject = Struct("letter" / Int32sl, "values" / Ints)
Graphs = Struct(
    "road1" / PrefixedArray(Int32sl, RoadNode),
    "road2" / PrefixedArray(Int32sl, RoadNode),
    "pedestrians" / PrefixedArray(Int32sl, PathNode),
    "decoration" / PrefixedArray(Int32sl, DecoNode),
    "decoObjects" / PrefixedArray(Int32sl, DecoObject),
)

# The Direct3D 9 vertex element: stream and offset as 16-bit values, then
# type, method, usage and usage index as one byte each.
Element = Struct("stream" / Int16ul, "offset" / Int16ul, "type" / Int8ul, "method" / Int8ul, "usage" / Int8ul,
                 "usageIndex" / Int8ul)
PoolVertex = Struct("position" / Vec3, "normal" / Vec3, "uv" / Array(2, Float32l))
# Every stream holds the set's vertex count of vertices (the set is two
# levels up: the stream list is a counted sequence of its own).
VertexStream = Struct("dynamic" / Int8ul, "vertexSize" / Int32sl, "data" / Bytes(this._._.vertexCount * this.vertexSize))
BufferSet = Struct(
    "elements" / PrefixedArray(Int32sl, Element),
    "vertexCount" / Int32sl,
    "streams" / PrefixedArray(Int32sl, VertexStream),
    "indices" / Ints,
)
RenderBuffers = Struct(
    "declaration" / PrefixedArray(Int32sl, Element),
    "pool" / PrefixedArray(Int32sl, PoolVertex),
    "poolIndices" / Ints,
    "bufferSets" / PrefixedArray(Int32sl, BufferSet),
)

# Kind 1 carries a texture name, every other kind a counted block of bytes.
Parameter = Struct("name" / String, "kind" / Int32sl,
                   "value" / IfThenElse(this.kind == 1, String, Prefixed(Int32sl, GreedyBytes)))
Material = Struct("shader" / String, "parameters" / PrefixedArray(Int32sl, Parameter))

Part = Struct("bufferSet" / Int32sl, "material" / Int32sl, "firstVertex" / Int32sl, "vertexCount" / Int32sl,
              "firstIndex" / Int32sl, "indexCount" / Int32sl)
Model = Struct("centre" / Vec3, "half" / Vec3, "spaceFlag" / Int32sl, "parts" / PrefixedArray(Int32sl, Part))

WorldObject = Struct("name" / String, "secondName" / String, "position" / Vec3, "rotation" / Quat, "third" / Vec3,
                     "model" / Int32sl, "values" / Array(2, Int32sl))
# Collision kind 0: no box and no behaviour follow.
DynamicObject = Struct(
    "name" / String, "tags" / String, "position" / Vec3, "rotation" / Quat, "third" / Vec3, "model" / Int32sl,
    "collisionKind" / Int32sl,
    "box" / If(this.collisionKind != 0, Struct("centre" / Vec3, "half" / Vec3, "behaviour" / Int32sl)))
Marker = Struct("name" / String, "first" / Vec3, "second" / Vec3)

World = Struct(
    "header" / Header,
    "collision" / Collision,
    "graphs" / Graphs,
    "render" / RenderBuffers,
    "materials" / PrefixedArray(Int32sl, Material),
    "models" / PrefixedArray(Int32sl, Model),
    "objects" / PrefixedArray(Int32sl, WorldObject),
    "dynamics" / PrefixedArray(Int32sl, DynamicObject),
    "markers" / PrefixedArray(Int32sl, Marker),
    Terminated,  # nothing follows the last marker
)


def counts(world):
    return {
        "format": world.header.format,
        "vertices": len(world.collision.vertices),
        "triangles": len(world.collision.triangles),
        "road1": len(world.graphs.road1),
        "road2": len(world.graphs.road2),
        "pedestrians": len(world.graphs.pedestrians),
        "decoration": len(world.graphs.decoration),
        "decoObjects": len(world.graphs.decoObjects),
        "pool": len(world.render.pool),
        "poolIndices": len(world.render.poolIndices),
        "bufferSets": len(world.render.bufferSets),
        "materials": len(world.materials),
        "textures": sum(1 for m in world.materials for p in m.parameters if p.kind == 1),
        "models": len(world.models),
        "parts": sum(len(m.parts) for m in world.models),
        "objects": len(world.objects),
        "dynamics": len(world.dynamics),
        "boxes": sum(1 for d in world.dynamics if d.collisionKind != 0),
        "markers": len(world.markers),
    }


def main():
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            world = World.parse(f.read())
        print(" ".join("%s=%d" % item for item in counts(world).items()))


if __name__ == "__main__":
    main()
