// Small worlds for the tests, the fuzz seeds and the format cross-check: a
// box mesh, flat ground, and one world that fills every section of the file.
#pragma once

#include "tools/world/qzw_writer.h"

// A closed box of six quads around the origin, in a mesh of one material.
qzMeshFile BoxMesh(const qzVector3& halfExtents, const qzWideString& shader = u"Box.QZS");

// Flat ground (two triangles at y = 0 over +-size), a world box around it
// 500 units high, and one box model of the given half extents.
qzWorldFile GroundWorld(float size = 2000.0f, const qzVector3& modelHalf = {5, 5, 5});

// The cars' flat world: ground 20,000 units square at y = 0 (two triangles),
// a world box 2000 units high around it, no models, and two road graphs of
// four nodes each linked both ways to its two neighbours in a ring. Graph 1
// lies on the axes 1000 units out (+x, +z, -x, -z); graph 2 on the
// diagonals (+x+z, -x+z, -x-z, +x-z), 700 units out along each axis. Node
// values are the nodes' own indices.
qzWorldFile FlatRoadWorld();

// Every section holds records: graphs with links, a decoration object, a
// streaming model and a buffered one with a textured and a coloured
// material, a road and other static objects, props of every behaviour with
// a lamp, a traffic-light pole and a pick-up, and markers of every kind.
qzWorldFile RichWorld();

// A generated city of objects world objects, half of them static houses and
// half dynamic props, lamps of them lamps laying light pools; every object
// brings 10 collision triangles of its own. The same count gives the same world.
qzWorldFile GeneratedWorld(int32_t objects, int32_t lamps);
