// Traffic lights: groups that cycle their phases, and the light on each pole
// with its three lamps and two coloured pools on the ground. A light sets the
// stop flag of the road node it guards while it is red or amber; traffic
// learns the light's state only from that flag.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/decals/decal_renderer.h"
#include "effects/particles/particle.h"
#include "engine/core/entity.h"
#include "engine/core/type_record.h"
#include "world/city/world_object.h"

struct qzRoadNode;

// Turn the current phase amber now; 1 byte.
QZ_MESSAGE(qzTLData);

// State bits of a light.
constexpr uint32_t qzTLRed = 0x1;
constexpr uint32_t qzTLAmber = 0x2;
constexpr uint32_t qzTLGreen = 0x4;
constexpr uint32_t qzTLSwitchedOff = 0x100;

class qzTLLight : public qzObjectExtension {
 public:
  // Three lamps in the session's halo group placed from the pole's pose, the
  // shared pool materials on first use; chains itself to the pole.
  qzTLLight(qzDynamicObject* object, qzRoadNode* node);

  // Red, switched on, and the node's stop flag set.
  void SetRed();
  // The colour bits, keeping the switched-off bit: green clears the node's
  // stop flag; red or amber sets it unless the light is switched off.
  void SetState(uint32_t bits);
  // Lit lamps brighten in 0.25 s, dark ones fade in 1 s, on the engine's
  // smoothed frame time; the pools follow (amber lights both).
  void UpdateLamps();
  // A lamp's brightness: its particle's alpha.
  float Brightness(int lamp) const { return lamps[lamp] ? lamps[lamp]->colour.a : brightness_[lamp]; }
  // Both pools, 150 to 225 units square, in the ground's frame at position.
  void PlaceDecals(const qzVector3& position, const qzMatrix& matrix);
  void Draw() override;
  void SwitchOff() override { state |= qzTLSwitchedOff; }
  void SwitchOn() override { state &= ~qzTLSwitchedOff; }

  qzDynamicObject* object;
  qzRoadNode* node;
  qzParticle* lamps[3] = {};  // red, amber, green
  qzVector3 lampPositions[3];
  uint32_t state = 0;
  qzDecal redDecal;
  qzDecal greenDecal;

 private:
  void SetBrightness(int lamp, float value);
  // Without the session's halo group the lamps have no particles: the
  // brightness is kept here.
  float brightness_[3] = {};
};

class qzTLGroup : public qzEntity {
  QZ_DECLARE_TYPE(qzTLGroup)
  QZ_DECLARE_DISPATCH(qzTLGroup, qzEntity)

 public:
  qzTLGroup();
  // Appends the light to the phase, which must exist, and makes it red.
  void AddLight(int32_t phase, qzTLLight* light);
  // Every light red, the first phase current, the timer at 0.
  int32_t Reset(void* data);
  // Green for 5 s, amber until the timer passes 101, then the next phase.
  int32_t Update(void* data);
  // The current phase turns amber at the next update.
  int32_t OnTLData(void* data);

  qzWideString name;
  std::vector<std::vector<qzTLLight*>> phases;
  float timer = 0.0f;
  int32_t currentPhase = 0;
  std::vector<std::unique_ptr<qzTLLight>> lights;  // every light of every phase
};

// Every group, searched by name; kept for the run.
extern std::vector<std::unique_ptr<qzTLGroup>>& qzTLGroupList;
// The pools' shared materials: "Lightmap_R.QZT" and "Lightmap_G.QZT".
extern std::unique_ptr<qzDecalMaterial>& qzTLRedMaterial;
extern std::unique_ptr<qzDecalMaterial>& qzTLGreenMaterial;
