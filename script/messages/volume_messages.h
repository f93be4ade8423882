// The reports of a volume's detectors: an entity entered or left the sphere
// (or, from the editor's nodes, came near it), and the operations that send
// them to one entity of a scene.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"

QZ_MESSAGE(qzVolumeEnter);
QZ_MESSAGE(qzVolumeLeave);
QZ_MESSAGE(qzVolumeNear);

// The carrier is the entity the detector rides on, 0 for a fixed one; the
// entity is the watched one that crossed the sphere's surface.
struct qzVolumeEnter {
  qzVolumeEnter();
  qzVolumeEnter(int32_t carrierId, int32_t entityId);
  int32_t carrier = 0;
  int32_t entity = 0;
};
using qzVolumeLeave = qzVolumeEnter;
using qzVolumeNear = qzVolumeEnter;
static_assert(sizeof(qzVolumeEnter) == 8, "a volume report is two 32-bit entity IDs");

// Each delivers the report to the entity with that ID and returns its result;
// 0 when the scene is missing, the ID is 0 or no entity has it.
int32_t SendVolumeEnter(qzScene* scene, int32_t id, qzVolumeEnter* message, int32_t extra);
int32_t SendVolumeLeave(qzScene* scene, int32_t id, qzVolumeLeave* message, int32_t extra);
// The same report to every entity of a list that exists, in order, under the
// script nesting guard (a list may lead back to the node passing it on).
void PassVolumeReport(qzScene* scene, std::vector<int32_t> list, int32_t message, const qzVolumeEnter& report);
