// Builds the sample city's world file, sky model and sky settings from a
// checked description (tools/city/city_source.h) and the lamp-post and
// light-pole meshes made from their OpenSCAD models. Nothing is random: the
// same sources and meshes give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "render/models/mesh_file.h"
#include "tools/city/city_source.h"
#include "tools/world/qzw_writer.h"

// The world's own materials, first in the material section, all drawn by
// "World.QZS" with one texture each.
enum qzCityMaterial : int32_t {
  qzCityGroundMaterial,
  qzCityRoadMaterial,
  qzCityWallMaterial,
  qzCityRoofMaterial,
  qzCityMaterialCount
};

// The ground lies this far below the roads, which lie at the ground height
// of the world line.
constexpr float kCityGroundDrop = 0.5f;

// The wall round the ground's edge stands this high above the ground.
constexpr float kCityRimHeight = 250.0f;

// A pick-up's cube: half its edge, its bottom on the road.
constexpr float kCityBonusHalfSize = 4.0f;

// Static objects: the ground ("GROUND", walled round its edge), then the road pieces ("ROAD_<name>")
// and the buildings ("BUILDING_<n>"), each of its own buffer set, their
// triangles also the collision mesh. Dynamic objects: the lamps ("BULB_<n>",
// tagged for a light pool and flares), then the traffic-light poles, all
// knockable, then the pick-ups ("BONUS_<kind>", cubes standing on the ground
// without a collision box). Road graph 1 takes the node links as given, road graph 2 adds
// every link's way back; the pavement graph links both ways.
qzWorldFile BuildCityWorld(const qzCitySource& source, const qzMeshFile& lampPost, const qzMeshFile& lightPole);

// "Models\Sky.QZM": a sphere around the origin seen from inside, its one
// material "Sky.QZS" with the texture "Sky.QZT" (found in the sky folder).
qzMeshFile BuildSkyMesh(float radius);

// The sky folder's "Flare.OVS", "Lighting.OVS" (version 1, with the fog) and
// "DynamicLighting.OVS".
std::vector<uint8_t> FlareFileBytes(const qzCitySource& source);
std::vector<uint8_t> LightingFileBytes(const qzCitySource& source, bool dynamic);

// The quaternion the sky files store for a light travelling along direction:
// the engine turns (0, 0, 1) by its inverse.
qzQuaternion LightQuaternion(const qzVector3& direction);
