// The checks of the whole city description, after every source was read.
#include "tools/city/city_source.h"

namespace {

// Tests a whole city description and stops at the first fault, leaving the reason in the error
// string. CheckCitySource goes through the lists in turn, with the ground rectangle as the limit
// for positions, and CheckGraph handles the three node lists. Refuse always returns false, so a
// check can report and leave in one return statement.
bool Refuse(std::string& error, const qzCityPlace& at, const std::string& reason) {
  error = at.Text() + ": " + reason;
  return false;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: x from 0 to 40
// beside 40 to 80 passes, as 40 < 40 fails. LargeCitySource lays its road pieces edge to edge this
// way.
bool Overlap(const qzCityRect& a, const qzCityRect& b) {
  return a.x1 < b.x2 && b.x1 < a.x2 && a.z1 < b.z2 && b.z1 < a.z2;
}

// IDs unique, links naming nodes of the same list, no node linking itself.
bool CheckGraph(const std::vector<qzCityNode>& nodes, const char* kind, std::string& error) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    const qzCityNode& n = nodes[i];
    // A node passes when looking up its ID gives its own index. With IDs 5, 8, 5 the third lookup
    // gives 0 instead of 2, so the repeat is refused at the later line.
    const int32_t first = CityNodeIndex(nodes, n.id);
    if (first != static_cast<int32_t>(i))
      return Refuse(error, n.place, std::string(kind) + " " + std::to_string(n.id) + " is given twice");
    for (int32_t link : n.links) {
      if (link == n.id) return Refuse(error, n.place, std::string(kind) + " " + std::to_string(n.id) + " links itself");
      if (CityNodeIndex(nodes, link) < 0)
        return Refuse(error, n.place, "no " + std::string(kind) + " " + std::to_string(link) + " to link to");
    }
  }
  return true;
}

}  // namespace

bool CheckCitySource(const qzCitySource& s, std::string& error) {
  // Without a world line there is no box for the tests below, and no place to name in the message.
  if (!s.hasWorld) {
    error = "the sources have no world line";
    return false;
  }
  const qzCityRect& box = s.ground;
  // The edges belong to the box. Two opposite corners inside put a whole rectangle inside.
  auto inside = [&](float x, float z) { return x >= box.x1 && x <= box.x2 && z >= box.z1 && z <= box.z2; };
  auto outside = [&](const qzCityPlace& at) { return Refuse(error, at, "lies outside the world box"); };

  for (const qzCityRoad& r : s.roads) {
    if (!inside(r.rect.x1, r.rect.z1) || !inside(r.rect.x2, r.rect.z2)) return outside(r.place);
    for (const qzCityRoad& other : s.roads) {
      if (&other == &r) break;  // each pair once, reported at the later line
      if (other.name == r.name) return Refuse(error, r.place, "road " + r.name + " is given twice");
      if (Overlap(other.rect, r.rect)) return Refuse(error, r.place, "overlaps road " + other.name);
    }
  }
  for (const qzCityBuilding& b : s.buildings) {
    if (!inside(b.rect.x1, b.rect.z1) || !inside(b.rect.x2, b.rect.z2)) return outside(b.place);
    for (const qzCityRoad& r : s.roads)
      if (Overlap(r.rect, b.rect)) return Refuse(error, b.place, "stands on road " + r.name);
  }
  // Done before the traffic lights and decorations, so that by then a node ID stands for one node.
  if (!CheckGraph(s.roadNodes, "road node", error) || !CheckGraph(s.walkNodes, "walk node", error) ||
      !CheckGraph(s.decoNodes, "decoration node", error))
    return false;
  for (const auto* list : {&s.roadNodes, &s.walkNodes, &s.decoNodes})
    for (const qzCityNode& n : *list)
      if (!inside(n.position.x, n.position.z)) return outside(n.place);

  for (const qzCityLamp& l : s.lamps) {
    if (!inside(l.x, l.z)) return outside(l.place);
    if (l.height <= 0.0f) return Refuse(error, l.place, "a lamp stands above the ground");
    // The loader takes the light pools away from lamps in such crowds.
    int32_t near = 0;
    // Distances are compared squared, height included: 45 by 60 units at equal height gives 5625,
    // exactly 75 squared, and does not count. Three near lamps pass, a fourth is refused.
    for (const qzCityLamp& other : s.lamps) {
      const float dx = other.x - l.x, dz = other.z - l.z, dy = other.height - l.height;
      if (&other != &l && dx * dx + dy * dy + dz * dz < 75.0f * 75.0f) ++near;
    }
    if (near > 3)
      return Refuse(error, l.place, "a lamp with " + std::to_string(near) + " others within 75 units loses its light");
  }
  for (const qzCityTrafficLight& t : s.trafficLights) {
    if (!inside(t.x, t.z)) return outside(t.place);
    if (CityNodeIndex(s.roadNodes, t.node) < 0)
      return Refuse(error, t.place, "no road node " + std::to_string(t.node) + " for the traffic light");
    // The lowest lamp hangs 4.2 units below the pole's origin and finds its
    // ground within 100 units.
    if (t.height < 5.0f || t.height > 100.0f) return Refuse(error, t.place, "a traffic light hangs 5 to 100 units up");
  }
  for (const qzCityDeco& d : s.decos) {
    if (d.nodes.size() < 3) return Refuse(error, d.place, "a decoration object names three or more path nodes");
    for (int32_t id : d.nodes)
      if (CityNodeIndex(s.decoNodes, id) < 0) return Refuse(error, d.place, "no decoration node " + std::to_string(id));
  }
  for (const qzCityBonus& b : s.bonuses)
    if (!inside(b.x, b.z)) return outside(b.place);
  for (const qzCityMarker& m : s.markers) {
    if (!inside(m.first.x, m.first.z)) return outside(m.place);
    // Searching from position 0 tests for the prefix. It is 10 characters long, so "DROPPOINT X3"
    // leaves "X3", which must equal a road's name.
    if (m.name.rfind("DROPPOINT ", 0) == 0) {
      const std::string road = m.name.substr(10);
      bool found = false;
      for (const qzCityRoad& r : s.roads) found = found || r.name == road;
      if (!found) return Refuse(error, m.place, "no road " + road + " for the drop point");
    }
  }
  return true;
}
