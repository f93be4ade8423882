/*
 * Builds complete worlds in memory, from a bare ground plane to a grid scaled by object count.
 * GroundWorld is the base of RichWorld and GeneratedWorld: it supplies the collision ground, the
 * world box and a box model at index 0, and the other two append to it through the writer's Add
 * helpers. Many references are plain list positions, so the order in which things are appended is
 * part of each world's meaning.
 */
#include "tools/world/sample_worlds.h"

#include <cmath>

#include "tools/models/mesh_builder.h"

// The box is centred on the origin and h holds half extents, so a height of 10 spans -10 to 10.
qzMeshFile BoxMesh(const qzVector3& h, const qzWideString& shader) {
  qzMeshBuilder b(false);
  const int32_t m = b.AddMaterial(shader);
  // Corners 0 to 3 go round the face at -z, and corner i + 4 lies opposite corner i at +z.
  const qzVector3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                          {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
  // The faces follow as -z, +z, -x, +x, +y, -y. Each lists its corners so that the cross product
  // of its first two edges points out of the box; reordering them would turn the face round.
  b.AddQuad(m, c[0], c[3], c[2], c[1]);
  b.AddQuad(m, c[4], c[5], c[6], c[7]);
  b.AddQuad(m, c[0], c[4], c[7], c[3]);
  b.AddQuad(m, c[1], c[2], c[6], c[5]);
  b.AddQuad(m, c[3], c[7], c[6], c[2]);
  b.AddQuad(m, c[0], c[1], c[5], c[4]);
  return b.Build(u"BOX");
}

qzWorldFile GroundWorld(float size, const qzVector3& modelHalf) {
  qzWorldFile w;
  // The corner order makes the cross product of each triangle's edges point up, towards +y.
  w.vertices = {{-size, 0, -size}, {-size, 0, size}, {size, 0, size}, {size, 0, -size}};
  w.triangles = {{0, 1, 2, -1}, {0, 2, 3, -1}};
  w.worldBox = {{0, 0, 0}, {size, 500, size}};
  // Becomes model 0, though no object places it here.
  AddMeshModel(w, BoxMesh(modelHalf));
  return w;
}

qzWorldFile FlatRoadWorld() {
  const float half = 10000.0f;
  qzWorldFile w;
  w.vertices = {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}};
  w.triangles = {{0, 1, 2, -1}, {0, 2, 3, -1}};
  w.worldBox = {{0, 0, 0}, {half, 1000, half}};
  const auto ring = [](const qzVector3(&points)[4]) {
    std::vector<qzWorldRoadNodeRecord> graph;
    // Each node links to its neighbours on both sides. Adding 3 stands in for subtracting 1, which
    // would go negative at node 0: that node links to 3 and 1.
    for (int32_t i = 0; i < 4; ++i) graph.push_back({i, points[i], 1.0f, {(i + 3) % 4, (i + 1) % 4}, i});
    return graph;
  };
  w.roadGraph1 = ring({{1000, 0, 0}, {0, 0, 1000}, {-1000, 0, 0}, {0, 0, -1000}});
  w.roadGraph2 = ring({{700, 0, 700}, {-700, 0, 700}, {-700, 0, -700}, {700, 0, -700}});
  return w;
}

qzWorldFile RichWorld() {
  qzWorldFile w = GroundWorld(1000.0f);
  // The ground belongs to the road, the first static object.
  for (qzWorldTriangleRecord& t : w.triangles) t.object = 0;
  w.headerFirst = 17;
  w.headerThird = -3;
  // Links are positions in the list, not ids: link 2 means the node with id 123. The second graph
  // runs one way, and its last node has no links.
  w.roadGraph1 = {
      {100, {0, 0, 0}, 1.0f, {1}, 5}, {101, {100, 0, 0}, 2.0f, {0, 2}, 6}, {123, {200, 0, 0}, 0.5f, {1}, 7}};
  w.roadGraph2 = {{100, {0, 0, 0}, 1.0f, {1}, 5}, {101, {100, 0, 0}, 2.0f, {2}, 6}, {123, {200, 0, 0}, 0.5f, {}, 7}};
  w.pathGraph = {{{10, 0, 10}, {1}}, {{20, 0, 10}, {0}}};
  w.decoGraph = {{{0, 5, 0}, 10.0f, {1}}, {{50, 5, 0}, 20.0f, {2}}, {{50, 5, 50}, 15.0f, {0}}};
  w.decoObjects = {{0, {0, 1, 2}}};

  qzMeshFile box = BoxMesh({5, 10, 5}, u"Paint.QZS");
  box.materials[0].params.push_back({u"DiffuseTex", 1, u"Paint.QZT", {}});
  qzMeshFileParam tint;
  tint.name = u"Tint";
  tint.kind = 2;
  tint.data = {0, 0, 128, 63, 0, 0, 0, 63};
  box.materials[0].params.push_back(tint);
  // Index 1, since GroundWorld has already added model 0; the streaming model below becomes 2.
  const int32_t boxModel = AddMeshModel(w, box);
  w.materials.push_back({u"Shaders\\Road.QZS", {}});
  const int32_t road = static_cast<int32_t>(w.materials.size()) - 1;
  const std::vector<qzWorldPoolVertex> quad = {{{-50, 0, -50}, {0, 1, 0}, 0, 0},
                                               {{-50, 0, 50}, {0, 1, 0}, 0, 1},
                                               {{50, 0, 50}, {0, 1, 0}, 1, 1},
                                               {{50, 0, -50}, {0, 1, 0}, 1, 0}};
  const int32_t streaming = AddStreamingModel(w, quad, {0, 1, 2, 0, 2, 3}, road, 1);

  // ROAD_Main has to stay first, because the ground triangles were given object 0 above.
  w.objects = {{u"ROAD_Main", u"road", {0, 0, 0}, {}, {1, 2, 3}, streaming, {4, 5}},
               {u"HOUSE", u"", {300, 10, 300}, qzQuaternion::FromAxisAngle({0, 1, 0}, 0.5f), {}, boxModel, {0, 0}},
               {u"NOVISWALL", u"", {-300, 10, 0}, {}, {}, boxModel, {0, 0}}};
  // Sets the collision box for every kind, yet BONUS_A and BENCH have kind 0, so WriteWorldFile
  // leaves out their box and behaviour.
  auto dynamic = [&](const char16_t* name, const char16_t* tags, qzVector3 p, int32_t kind, int32_t behaviour) {
    qzDynamicObjectRecord d;
    d.name = name;
    d.tags = tags;
    d.position = p;
    d.model = boxModel;
    d.collisionKind = kind;
    d.collisionBox = {{0, 10, 0}, {5, 10, 5}};
    d.behaviour = behaviour;
    w.dynamics.push_back(d);
  };
  dynamic(u"PION_1", u"", {40, 10, 0}, 2, 3);
  dynamic(u"BULB_Street", u"-LIGHTDECAL -LIGHTFLARE", {-40, 10, 0}, 1, 1);
  dynamic(u"TRAFFICLITE001_STATE01_BOX123", u"", {0, 10, 40}, 1, 2);
  dynamic(u"BONUS_A", u"", {0, 10, -40}, 0, 0);
  dynamic(u"WATER_POOL", u"", {500, -5, 500}, 1, 4);
  dynamic(u"DYNAMIC_LEAF_TREE", u"", {-500, 10, 500}, 2, 3);
  dynamic(u"BENCH", u"", {80, 10, 80}, 0, 0);

  w.markers = {{u"DROPPOINT", {10, 50, 10}, {}},
               {u"DROPPOINT Harbour ", {0, 50, 0}, {}},
               {u"SOUND_NIGHT_Crickets", {0, 0, 0}, {30, 0, 40}},
               {u"HOOKER_1", {5, 0, 5}, {6, 0, 5}},
               {u"START", {1, 2, 3}, {4, 5, 6}}};
  return w;
}

qzWorldFile GeneratedWorld(int32_t objects, int32_t lamps) {
  // The smallest square grid that holds all objects: 12 gives a side of 4, with three rows filled.
  const int32_t side = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(objects))));
  const float spacing = 40.0f;
  // For a side of 4 this is 180, so places run from -80 to 40 on x and keep at least 100 units
  // from the edge.
  const float half = spacing * static_cast<float>(side) * 0.5f + 100.0f;
  qzWorldFile w = GroundWorld(half);
  w.materials.push_back({u"House.QZS", {}});
  // Material 1 is the House.QZS entry just pushed, which relies on GroundWorld's box mesh bringing
  // exactly one material.
  const int32_t streaming = AddStreamingModel(w,
                                              {{{-10, 0, -10}, {0, 1, 0}, 0, 0},
                                               {{-10, 0, 10}, {0, 1, 0}, 0, 1},
                                               {{10, 0, 10}, {0, 1, 0}, 1, 1},
                                               {{10, 0, -10}, {0, 1, 0}, 1, 0}},
                                              {0, 1, 2, 0, 2, 3}, 1, 0);
  // Rounds down, so 5 objects give 2 static and 3 dynamic ones.
  const int32_t statics = objects / 2;
  for (int32_t i = 0; i < objects; ++i) {
    const qzVector3 at(spacing * static_cast<float>(i % side) - half + 100.0f, 0.0f,
                       spacing * static_cast<float>(i / side) - half + 100.0f);
    // Ten triangles: a fan around the object's place, a little above the ground.
    const int32_t base = static_cast<int32_t>(w.vertices.size());
    // The fan's centre is vertex base and its rim is base + 1 to base + 10. A radius of 8 keeps
    // fans apart on the 40 unit grid.
    w.vertices.push_back(at + qzVector3(0, 1, 0));
    for (int32_t k = 0; k < 10; ++k) {
      const float angle = 6.2831853f * static_cast<float>(k) / 10.0f;
      w.vertices.push_back(at + qzVector3(8.0f * std::cos(angle), 1.0f, 8.0f * std::sin(angle)));
    }
    // Static objects are pushed in loop order from an empty list, so i is also the object's index.
    // Triangles under dynamic objects carry -1 instead.
    const int32_t owner = i < statics ? i : -1;
    // The remainder closes the fan: for k = 9 the rim vertices are base + 10 and base + 1.
    for (int32_t k = 0; k < 10; ++k) w.triangles.push_back({base, base + 1 + k, base + 1 + (k + 1) % 10, owner});
    if (i < statics) {
      w.objects.push_back({u"HOUSE", u"", at, {}, {}, i % 2 == 0 ? 0 : streaming, {0, 0}});
      continue;
    }
    qzDynamicObjectRecord d;
    // Lamps come first among the dynamic objects. For 12 objects and 3 lamps, numbers 6 to 8 are
    // lamps and 9 to 11 barrels; a larger lamps value than there are dynamic objects makes them
    // all lamps.
    const bool lamp = i - statics < lamps;
    d.name = lamp ? u"BULB" : u"BARREL";
    d.tags = lamp ? u"-LIGHTDECAL" : u"";
    d.position = at + qzVector3(0, 5, 0);
    d.model = 0;
    d.collisionKind = 1;
    d.collisionBox = {{0, 0, 0}, {5, 5, 5}};
    d.behaviour = lamp ? 0 : 1;
    w.dynamics.push_back(d);
  }
  return w;
}
