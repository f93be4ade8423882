#include "tools/city/city_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/models/mesh_builder.h"

namespace {

const char16_t* const kTextures[qzCityMaterialCount] = {u"CityGround.QZT", u"CityRoad.QZT", u"CityWall.QZT",
                                                        u"CityRoof.QZT"};

qzWideString Wide(const std::string& s) { return qzWideString(s.begin(), s.end()); }

// A flat quad c0-c1-c2-c3 (in order round its edge) facing along normal; its
// triangles are wound so that (b - a) x (c - a) points the same way, as the
// collision mesh needs to be met from that side.
void Face(qzMeshBuilder& b, int32_t material, const qzVector3 (&c)[4], const qzVector3& normal,
          const float (&uv)[4][2]) {
  const int32_t first = b.VertexCount();
  for (int i = 0; i < 4; ++i) b.AddVertex({c[i], normal, uv[i][0], uv[i][1], 0});
  qzVector3 n;
  (c[1] - c[0]).Cross(c[2] - c[0], n);
  if (Dot(n, normal) >= 0.0f) {
    b.AddTriangle(material, first, first + 1, first + 2);
    b.AddTriangle(material, first, first + 2, first + 3);
  } else {
    b.AddTriangle(material, first, first + 2, first + 1);
    b.AddTriangle(material, first, first + 3, first + 2);
  }
}

qzMeshBuilder CityBuilder() {
  qzMeshBuilder b(false);
  for (int32_t m = 0; m < qzCityMaterialCount; ++m) b.AddMaterial(u"World.QZS");
  return b;
}

// A horizontal rectangle at height y, its texture repeated every tile units
// (roads: across the width once, along the length every tile units).
void Flat(qzMeshBuilder& b, int32_t material, const qzCityRect& r, float y, float tile, bool road) {
  const qzVector3 c[4] = {{r.x1, y, r.z1}, {r.x2, y, r.z1}, {r.x2, y, r.z2}, {r.x1, y, r.z2}};
  float uv[4][2];
  const bool alongZ = (r.z2 - r.z1) >= (r.x2 - r.x1);
  for (int i = 0; i < 4; ++i) {
    if (!road) {
      uv[i][0] = c[i].x / tile;
      uv[i][1] = c[i].z / tile;
    } else if (alongZ) {
      uv[i][0] = c[i].x == r.x1 ? 0.0f : 1.0f;
      uv[i][1] = c[i].z / tile;
    } else {
      uv[i][0] = c[i].z == r.z1 ? 0.0f : 1.0f;
      uv[i][1] = c[i].x / tile;
    }
  }
  Face(b, material, c, {0, 1, 0}, uv);
}

void Building(qzMeshBuilder& b, const qzCityBuilding& building, float ground) {
  const qzCityRect& r = building.rect;
  const float top = ground + building.height;
  const float v = building.height / 40.0f;
  // The four walls, each from one corner to the next round the box.
  const float x[4] = {r.x1, r.x2, r.x2, r.x1}, z[4] = {r.z1, r.z1, r.z2, r.z2};
  const qzVector3 normals[4] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
  for (int side = 0; side < 4; ++side) {
    const int next = (side + 1) % 4;
    const float u = (std::fabs(x[next] - x[side]) + std::fabs(z[next] - z[side])) / 40.0f;
    const qzVector3 c[4] = {
        {x[side], ground, z[side]}, {x[next], ground, z[next]}, {x[next], top, z[next]}, {x[side], top, z[side]}};
    const float uv[4][2] = {{0, v}, {u, v}, {u, 0}, {0, 0}};
    Face(b, qzCityWallMaterial, c, normals[side], uv);
  }
  Flat(b, qzCityRoofMaterial, r, top, 32.0f, false);
}

// The ground's edge closed by a wall facing inwards all round: without it a
// car thrown off the streets (by a wall it climbed, a corner it overshot)
// drives off the edge of the ground and falls out of the city.
void Rim(qzMeshBuilder& b, const qzCityRect& r, float y) {
  const float top = y + kCityRimHeight;
  const float v = kCityRimHeight / 40.0f;
  const float x[4] = {r.x1, r.x2, r.x2, r.x1}, z[4] = {r.z1, r.z1, r.z2, r.z2};
  const qzVector3 inwards[4] = {{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}};
  for (int side = 0; side < 4; ++side) {
    const int next = (side + 1) % 4;
    const float u = (std::fabs(x[next] - x[side]) + std::fabs(z[next] - z[side])) / 40.0f;
    const qzVector3 c[4] = {
        {x[side], y, z[side]}, {x[next], y, z[next]}, {x[next], top, z[next]}, {x[side], top, z[side]}};
    const float uv[4][2] = {{0, v}, {u, v}, {u, 0}, {0, 0}};
    Face(b, qzCityWallMaterial, c, inwards[side], uv);
  }
}

// The static object of the mesh: its buffer set, a model whose parts use the
// world's own materials, its triangles as collision triangles of the object.
void AddStatic(qzWorldFile& w, const std::string& name, const qzMeshFile& mesh) {
  const int32_t object = static_cast<int32_t>(w.objects.size());
  const int32_t set = static_cast<int32_t>(w.bufferSets.size());
  w.bufferSets.push_back(mesh.bufferSets[0]);
  qzWorldModelRecord model;
  model.box = mesh.groups[0].box;
  for (const qzMeshBatchRecord& batch : mesh.groups[0].batches)
    model.parts.push_back(
        {set, batch.material, batch.vertices.first, batch.vertices.count, batch.indices.first, batch.indices.count});
  w.models.push_back(model);
  qzWorldObjectRecord o;
  o.name = Wide(name);
  o.model = static_cast<int32_t>(w.models.size()) - 1;
  w.objects.push_back(o);
  AddCollisionMesh(w, mesh, qzVector3::Zero, qzQuaternion::Identity, object);
}

std::vector<qzWorldRoadNodeRecord> RoadGraph(const std::vector<qzCityNode>& nodes, float ground, bool bothWays) {
  std::vector<qzWorldRoadNodeRecord> graph;
  for (const qzCityNode& n : nodes) {
    qzWorldRoadNodeRecord r;
    r.id = n.id;
    r.position = {n.position.x, ground, n.position.z};
    // The node's partner in road graph 2, which lists the same nodes: itself.
    r.value = static_cast<int32_t>(graph.size());
    for (int32_t id : n.links) r.links.push_back(CityNodeIndex(nodes, id));
    graph.push_back(r);
  }
  if (bothWays) {
    for (size_t i = 0; i < nodes.size(); ++i)
      for (int32_t id : nodes[i].links) {
        std::vector<int32_t>& back = graph[static_cast<size_t>(CityNodeIndex(nodes, id))].links;
        if (std::find(back.begin(), back.end(), static_cast<int32_t>(i)) == back.end())
          back.push_back(static_cast<int32_t>(i));
      }
  }
  return graph;
}

qzDynamicObjectRecord Knockable(const std::string& name, const std::string& tags, const qzVector3& at, float facing,
                                int32_t model, const qzMeshFile& mesh) {
  qzDynamicObjectRecord d;
  d.name = Wide(name);
  d.tags = Wide(tags);
  d.position = at;
  d.rotation = qzQuaternion::FromAxisAngle({0, 1, 0}, facing * 3.14159265f / 180.0f);
  d.model = model;
  d.collisionKind = 1;
  d.collisionBox = mesh.groups[0].box;
  d.behaviour = 1;
  return d;
}

// A pick-up: a cube standing on its origin, the bonus's sphere round it, in
// the colour of its kind.
qzMeshFile BonusMesh(char kind) {
  struct {
    char kind;
    float colour[4];
  } const colours[] = {{'A', {0.95f, 0.75f, 0.15f, 1}},
                       {'B', {0.85f, 0.2f, 0.2f, 1}},
                       {'C', {0.25f, 0.75f, 0.3f, 1}},
                       {'R', {0.6f, 0.3f, 0.85f, 1}}};
  const float* colour = colours[3].colour;
  for (const auto& c : colours)
    if (c.kind == kind) colour = c.colour;
  qzMeshBuilder b(false);
  const int32_t material = b.AddMaterial(u"WorldProp.QZS");
  b.AddFloats(u"Colour", {colour[0], colour[1], colour[2], colour[3]});
  const float h = kCityBonusHalfSize;
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {-1.0f, 1.0f}) {
      // The face's corners round its edge: the two other axes in turn.
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      qzVector3 c[4];
      for (int i = 0; i < 4; ++i) {
        float p[3];
        p[axis] = side * h;
        p[u] = su[i] * h;
        p[v] = sv[i] * h;
        c[i] = qzVector3(p[0], p[1] + h, p[2]);
      }
      float n[3] = {0, 0, 0};
      n[axis] = side;
      Face(b, material, c, qzVector3(n[0], n[1], n[2]), uv);
    }
  return b.Build(u"BONUS");
}

}  // namespace

qzWorldFile BuildCityWorld(const qzCitySource& s, const qzMeshFile& lampPost, const qzMeshFile& lightPole) {
  qzWorldFile w;
  const float g = s.groundY;
  const qzCityRect& r = s.ground;
  w.worldBox = {{(r.x1 + r.x2) * 0.5f, g + 150.0f, (r.z1 + r.z2) * 0.5f},
                {(r.x2 - r.x1) * 0.5f, 250.0f, (r.z2 - r.z1) * 0.5f}};
  for (const char16_t* texture : kTextures) {
    qzMeshFileParam p;
    p.name = u"DiffuseTex";
    p.kind = qzMaterialParamTexture;
    p.texture = texture;
    w.materials.push_back({u"World.QZS", {p}});
  }

  qzMeshBuilder ground = CityBuilder();
  Flat(ground, qzCityGroundMaterial, r, g - kCityGroundDrop, 64.0f, false);
  Rim(ground, r, g - kCityGroundDrop);
  AddStatic(w, "GROUND", ground.Build(u"GROUND"));
  for (const qzCityRoad& road : s.roads) {
    qzMeshBuilder b = CityBuilder();
    Flat(b, qzCityRoadMaterial, road.rect, g, 40.0f, true);
    AddStatic(w, "ROAD_" + road.name, b.Build(Wide("ROAD_" + road.name)));
  }
  for (size_t i = 0; i < s.buildings.size(); ++i) {
    qzMeshBuilder b = CityBuilder();
    Building(b, s.buildings[i], g);
    AddStatic(w, "BUILDING_" + std::to_string(i + 1), b.Build(u"BUILDING"));
  }

  w.roadGraph1 = RoadGraph(s.roadNodes, g, false);
  w.roadGraph2 = RoadGraph(s.roadNodes, g, true);
  // Walk lanes run one way, as listed, at the figures' feet point: 9 units
  // above the soles at the pedestrian scale 1.08.
  for (const qzWorldRoadNodeRecord& n : RoadGraph(s.walkNodes, g + 9.0f * 1.08f, false))
    w.pathGraph.push_back({n.position, n.links});
  for (const qzCityNode& n : s.decoNodes) {
    qzWorldDecoNodeRecord d{n.position, n.speed, {}};
    for (int32_t id : n.links) d.links.push_back(CityNodeIndex(s.decoNodes, id));
    w.decoGraph.push_back(d);
  }
  for (const qzCityDeco& d : s.decos) {
    qzWorldDecoObjectRecord o;
    o.letter = d.letter;
    for (int32_t id : d.nodes) o.values.push_back(CityNodeIndex(s.decoNodes, id));
    w.decoObjects.push_back(o);
  }

  const int32_t lampModel = AddMeshModel(w, lampPost);
  const int32_t poleModel = AddMeshModel(w, lightPole);
  for (size_t i = 0; i < s.lamps.size(); ++i) {
    const qzCityLamp& l = s.lamps[i];
    char name[32];
    std::snprintf(name, sizeof name, "BULB_%02zu", i + 1);
    w.dynamics.push_back(
        Knockable(name, "-LIGHTDECAL -LIGHTFLARE", {l.x, g + l.height, l.z}, l.facing, lampModel, lampPost));
  }
  for (const qzCityTrafficLight& t : s.trafficLights) {
    char name[48];
    std::snprintf(name, sizeof name, "TRAFFICLITE%s_STATE%02d_BOX%03d", t.group.c_str(), static_cast<int>(t.phase),
                  static_cast<int>(t.node));
    w.dynamics.push_back(Knockable(name, "", {t.x, g + t.height, t.z}, t.facing, poleModel, lightPole));
  }
  // Pick-ups have no collision box: their own sensor finds the cars, which
  // drive through them.
  for (const qzCityBonus& bonus : s.bonuses) {
    qzDynamicObjectRecord d;
    d.name = Wide(std::string("BONUS_") + bonus.kind);
    d.position = {bonus.x, g, bonus.z};
    d.model = AddMeshModel(w, BonusMesh(bonus.kind));
    w.dynamics.push_back(d);
  }
  for (const qzCityMarker& m : s.markers) w.markers.push_back({Wide(m.name), m.first, m.second});
  return w;
}
