// Lamps and traffic-light poles of the world's dynamic objects: the light
// extension with its flares and the light pool found on the ground below by
// a downward ray, the crowding pass that drops the pools of lamps standing
// close together, and the poles that join traffic-light groups.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/decals/decal_renderer.h"
#include "effects/particles/particle.h"
#include "engine/core/entity.h"
#include "engine/physics/physics_geom.h"
#include "world/city/world_object.h"

// The receiver of a downward ray looking for the ground: keeps the contact
// whose normal points most upward.
class qzLightCallback : public qzEntity {
  QZ_DECLARE_TYPE(qzLightCallback)
  QZ_DECLARE_DISPATCH(qzLightCallback, qzEntity)

 public:
  // A passive probing ray of the given length (category 16, collide 1).
  explicit qzLightCallback(float length);
  virtual int32_t OnContact(void* data);
  // Casts the ray from origin straight down against the world's triangle
  // mesh; true when it met ground.
  bool Cast(const qzVector3& origin);
  // Object-space y onto the held normal: rows -P, n, Q.
  qzMatrix GetSurfaceMatrix() const;

  qzPhysicsRay ray;
  qzPhysicsGeom* hitGeom = nullptr;
  float depth = 0.0f;
  qzVector3 position;  // the contact raised 1.6 units along its normal
  qzVector3 normal;
};

class qzWorldLight : public qzObjectExtension {
 public:
  qzWorldLight();
  // Hangs the light on the object; with flares, one flare particle per light point.
  void Attach(qzDynamicObject* object, bool createFlares);
  // Lays the light pool (150 to 225 units square) under the lamp.
  void PlaceDecal(const qzVector3& position, const qzMatrix& surface);
  void Draw() override;
  void SwitchOff() override { switchedOff = 1; }
  void SwitchOn() override { switchedOff = 0; }

  struct LightPoint {
    qzParticle* flare = nullptr;
    qzVector3 point;  // object space
  };

  qzDynamicObject* owner = nullptr;
  qzDecal decal;
  std::vector<LightPoint> points;
  uint8_t switchedOff = 0;
  uint8_t decalShown = 0;
};

// Every lamp, in creation order; kept for the run.
extern std::vector<std::unique_ptr<qzWorldLight>>& qzWorldLightList;
// The light pools' shared material ("qzDecal_Add.QZS" with "Lightmap.QZT").
extern std::unique_ptr<qzDecalMaterial>& qzLightDecalMaterial;
// The textures of the world's decal materials.
extern std::vector<std::unique_ptr<qzTexture>>& qzDecalTextures;

// A lamp on the object: a flare at (0, 0, 0) with the flare tag, else a
// light pool from (0, 20, 0) with the decal tag, else a flare at (0, -8, -4).
void MakeLamp(qzDynamicObject* object, bool decal, bool flare);
// A "TRAFFICLITE<group>...STATE<phase>...BOX<node>" object joins its
// group's phase and guards its road node; a name without those three fields, or one
// they do not fit in, gets no traffic light.
void MakeTrafficLightPole(qzDynamicObject* object);
// Lamps with more than three others within 75 units lose their light pools.
void CrowdLights();

// The decal material of a shader and texture, registered with the session's
// decal renderer; the texture is kept with the world's other materials.
std::unique_ptr<qzDecalMaterial> MakeDecalMaterial(const qzWideString& shader, const qzWideString& texture);
