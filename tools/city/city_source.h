// The sample city's text sources: one record per line, read by make_city
// into a plain description, then checked as a whole (links, nodes, overlaps,
// crowded lamps) before anything is built. A fault names file and line.
//
// Records (numbers decimal, names of letters, digits and '_'; '#' starts a
// comment):
//   world MINX MINZ MAXX MAXZ GROUNDY     the world box's ground rectangle
//   road NAME X1 Z1 X2 Z2                 a road piece "ROAD_<NAME>" (rectangle)
//   node ID X Z [LINK-ID...]              a road node (ID 100..999), one-way links
//   walk ID X Z [LINK-ID...]              a pavement node, links both ways
//   building X1 Z1 X2 Z2 HEIGHT           a box building
//   lamp X Z HEIGHT FACING                a street lamp, its arm along -z turned FACING degrees
//   trafficlight GROUP PHASE NODE X Z HEIGHT FACING
//   decopath ID X Y Z SPEED [LINK-ID...]  a node of the decoration path
//   deco LETTER NODE-ID NODE-ID NODE-ID [NODE-ID...]
//   bonus KIND X Z                        a pick-up "BONUS_<KIND>" on the ground: A respect, B repair,
//                                         C cash, R random
//   droppoint X Y Z [ROAD]                a drop point, bare or naming its road
//   marker NAME X1 Y1 Z1 X2 Y2 Z2         any other marker ("SOUND_...", "HOOKER...")
//   flare DX DY DZ                        the sky's flare direction
//   light static|dynamic INDEX DX DY DZ INTENSITY AR AG AB DR DG DB SR SG SB
//   fog RANGE R G B A INTENSITY
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/maths/small_types.h"

// Where a record came from, for the refusals.
struct qzCityPlace {
  std::string file;
  int32_t line = 0;
  std::string Text() const { return file + ":" + std::to_string(line); }
};

struct qzCityRect {
  float x1 = 0, z1 = 0, x2 = 0, z2 = 0;  // x1 < x2, z1 < z2
};

struct qzCityRoad {
  std::string name;
  qzCityRect rect;
  qzCityPlace place;
};

struct qzCityNode {
  int32_t id = 0;
  qzVector3 position;  // decoration nodes give their height; the others lie on the ground
  float speed = 0.0f;  // decoration nodes only
  std::vector<int32_t> links;
  qzCityPlace place;
};

struct qzCityBuilding {
  qzCityRect rect;
  float height = 0.0f;
  qzCityPlace place;
};

struct qzCityLamp {
  float x = 0, z = 0, height = 0, facing = 0;
  qzCityPlace place;
};

struct qzCityTrafficLight {
  std::string group;
  int32_t phase = 0;
  int32_t node = 0;
  float x = 0, z = 0, height = 0, facing = 0;
  qzCityPlace place;
};

struct qzCityDeco {
  int32_t letter = 0;
  std::vector<int32_t> nodes;  // decoration node IDs
  qzCityPlace place;
};

struct qzCityBonus {
  char kind = 'R';  // the letter the loader reads after "BONUS_"
  float x = 0, z = 0;
  qzCityPlace place;
};

struct qzCityMarker {
  std::string name;
  qzVector3 first, second;
  qzCityPlace place;
};

// One light of the sky set as its files hold it, with the direction the
// light travels in instead of its quaternion.
struct qzCityLight {
  qzVector3 direction{0, -1, 0};
  float intensity = 0.0f;
  std::array<float, 3> ambient{}, diffuse{}, specular{};
  bool given = false;
};

struct qzCitySource {
  bool hasWorld = false;
  qzCityRect ground;
  float groundY = 0.0f;
  qzCityPlace worldPlace;

  std::vector<qzCityRoad> roads;
  std::vector<qzCityNode> roadNodes;
  std::vector<qzCityNode> walkNodes;
  std::vector<qzCityNode> decoNodes;
  std::vector<qzCityBuilding> buildings;
  std::vector<qzCityLamp> lamps;
  std::vector<qzCityTrafficLight> trafficLights;
  std::vector<qzCityDeco> decos;
  std::vector<qzCityBonus> bonuses;
  std::vector<qzCityMarker> markers;  // drop points included, in source order

  qzVector3 flare{0, 0, -1};
  qzCityLight lights[6];  // static 0..2, then dynamic 0..2
  float fogRange = 1.0f;
  std::array<float, 4> fogColour{1, 1, 1, 1};
  float fogIntensity = 1.0f;
};

// Adds the records of one source file; false with "file:line: reason" in
// error at the first line that cannot be used.
bool ReadCitySource(const std::string& file, const std::string& text, qzCitySource& source, std::string& error);

// The checks that need every file: one world line, everything inside the
// world box, IDs unique and links naming nodes that exist, traffic lights on
// road nodes, no road piece overlapping another or a building, no lamp with
// more than three others within 75 units. False with "file:line: reason".
bool CheckCitySource(const qzCitySource& source, std::string& error);

// The index of the node of that ID, or -1.
int32_t CityNodeIndex(const std::vector<qzCityNode>& nodes, int32_t id);
