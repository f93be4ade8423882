/*
 * Hangs lights on dynamic objects and finds where their glow falls on the ground. MakeLamp builds
 * a light with one point, attaches it to the object and, for a decal lamp, casts a ray down from
 * that point and lays a quad on the surface it meets. Finished lights go into one global list, and
 * CrowdLights compares every pair in it, so it must run once the lamps are made. Drawing only
 * marks the flares visible and queues the decal.
 */
#include "world/city/world_light.h"

#include "engine/maths/geometry.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_messages.h"
#include "render/models/mesh.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "world/city/world_geometry.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

// Never destroyed at exit; the world scene's release frees them.
std::vector<std::unique_ptr<qzWorldLight>>& qzWorldLightList = *new std::vector<std::unique_ptr<qzWorldLight>>;
std::unique_ptr<qzDecalMaterial>& qzLightDecalMaterial = *new std::unique_ptr<qzDecalMaterial>;
std::vector<std::unique_ptr<qzTexture>>& qzDecalTextures = *new std::vector<std::unique_ptr<qzTexture>>;

namespace {

// A lamp with no world mesh within this distance below it gets no pool.
constexpr float kLampRayLength = 1000.0f;
// Lamps closer than 75 units count as neighbours; more than three drop their pools.
constexpr float kCrowdDistanceSq = 5625.0f;
constexpr int32_t kCrowdLimit = 3;

}  // namespace

// Needs a live game session. Without a decal renderer or a video the shader or texture stays
// unset, but the caller still gets a material.
std::unique_ptr<qzDecalMaterial> MakeDecalMaterial(const qzWideString& shader, const qzWideString& texture) {
  auto material = std::make_unique<qzDecalMaterial>();
  qzDecalRenderer* renderer = g_gameSession->DecalRenderer();
  if (renderer) material->shader = renderer->LoadShader(shader);
  if (qzVideo* video = qzModelVideo()) {
    material->texture = video->LoadTexture(texture);
    // The list owns the texture from here on and the material only points at it, so the list must
    // not be cleared while the material is in use.
    if (material->texture) qzDecalTextures.emplace_back(material->texture);
  }
  if (renderer) renderer->AddMaterial(material.get());
  return material;
}

qzLightCallback::qzLightCallback(float length) : ray(length) {
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzLightCallback, &qzLightCallback::OnContact>));
  ray.SetCategoryBits(16);
  // Matches the category bit that the world mesh gives itself.
  ray.SetCollideBits(1);
  ray.flags |= qzGeomPassive | qzGeomProbe;
  ray.owner = this;
}

int32_t qzLightCallback::OnContact(void* data) {
  const qzContactInfo& contact = *static_cast<const qzContactInfo*>(data);
  // Cast clears hitGeom but not the old normal, so the first contact is taken whatever its slope.
  // Normals with y of 0.2, 0.9 and 0.5 leave the second; distance plays no part, and on a tie the
  // earlier contact stays.
  if (!hitGeom || contact.normal.y > normal.y) {
    hitGeom = contact.otherGeom;
    depth = contact.depth;
    position = contact.position + contact.normal * 1.6f;
    normal = contact.normal;
  }
  return 1;
}

bool qzLightCallback::Cast(const qzVector3& origin) {
  qzWorldScene& world = g_gameSession->World();
  ray.Set(origin, qzVector3(0.0f, -1.0f, 0.0f));
  hitGeom = nullptr;
  // Relies on the contacts reaching OnContact before TestPair returns, since hitGeom is read
  // straight after.
  if (world.worldGeometry) world.Physics().TestPair(&ray, world.worldGeometry);
  return hitGeom != nullptr;
}

qzMatrix qzLightCallback::GetSurfaceMatrix() const {
  qzVector3 q, p;
  MakeOrthonormalBasis(normal, q, p);
  qzMatrix m;
  const qzVector3 rows[3] = {p * -1.0f, normal, q};
  for (int r = 0; r < 3; ++r) {
    m.m[r][0] = rows[r].x;
    m.m[r][1] = rows[r].y;
    m.m[r][2] = rows[r].z;
    m.m[r][3] = 0.0f;
  }
  return m;
}

qzWorldLight::qzWorldLight() {
  if (!qzLightDecalMaterial) qzLightDecalMaterial = MakeDecalMaterial(u"qzDecal_Add.QZS", u"Lightmap.QZT");
}

void qzWorldLight::Attach(qzDynamicObject* object, bool createFlares) {
  owner = object;
  // The object gets a plain pointer. MakeLamp later moves the owning pointer into the list, which
  // leaves the light at the same address.
  object->AddExtension(this);
  if (!createFlares) return;
  const qzMatrix pose = PoseMatrix(object->GetRotation(), object->GetPosition());
  qzParticleGroupImpl* group = qzShared.halos[4];
  for (LightPoint& light : points) {
    if (!group) break;
    qzParticle* flare = group->Allocate(2);
    // The flare starts hidden. Draw sets the visible bit, which a switched-off light never
    // reaches.
    flare->flags = static_cast<uint16_t>((flare->flags | qzParticleOneFrame) & ~qzParticleVisible);
    flare->position = light.point.Transform(pose);
    flare->quads.push_back({0.0f, 0.0f, 1.0f, 1.0f, -10.0f, -10.0f, 20.0f, 20.0f});
    flare->UpdateRadius();
    light.flare = flare;
  }
}

void qzWorldLight::PlaceDecal(const qzVector3& p, const qzMatrix& surface) {
  decalShown = 1;
  // The object's box reaches down 100 units more, to the pool.
  qzBox& box = owner->worldBox;
  // Only the underside moves: a box from 40 to 60 in height becomes -60 to 60, so its centre drops
  // from 50 to 0 and its half height grows from 10 to 60.
  const qzVector3 low = box.centre - box.halfExtents - qzVector3(0.0f, 100.0f, 0.0f);
  const qzVector3 high = box.centre + box.halfExtents;
  box.centre = (low + high) * 0.5f;
  box.halfExtents = high - box.centre;
  // This is half the side: the draw gives 150 to 225, so the pool measures 300 to 450 units
  // across.
  const float g = (RandomRange(0.0f, 25.0f) + 50.0f) * 3.0f;
  decal.material = qzLightDecalMaterial.get();
  const qzVector3 corners[4] = {{-g, 0.0f, -g}, {-g, 0.0f, g}, {g, 0.0f, -g}, {g, 0.0f, g}};
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    // The corners have y = 0, so the surface matrix keeps them in the plane at right angles to the
    // ground's normal, sloping with it.
    decal.corners[i] = p + corners[i].TransformNormal(surface);
    decal.uv[i][0] = uv[i][0];
    decal.uv[i][1] = uv[i][1];
  }
  decal.colour = qzColour{1.0f, 1.0f, 1.0f, 1.0f};
}

void qzWorldLight::Draw() {
  if (switchedOff) return;
  for (LightPoint& light : points)
    if (light.flare) light.flare->flags |= qzParticleVisible;
  if (decalShown) decal.Queue();
}

void MakeLamp(qzDynamicObject* object, bool decal, bool flare) {
  qzLightCallback callback(kLampRayLength);
  auto light = std::make_unique<qzWorldLight>();
  qzWorldLight::LightPoint point;
  // The flare tag wins when both are set: the point is then the object's origin, and the pool's
  // ray starts there too.
  point.point = flare   ? qzVector3(0.0f, 0.0f, 0.0f)
                : decal ? qzVector3(0.0f, 20.0f, 0.0f)
                        : qzVector3(0.0f, -8.0f, -4.0f);
  // Must come before Attach, which makes flares only for the points it finds.
  light->points.push_back(point);
  // Only a lamp with the decal tag alone goes without a flare; one with neither tag gets the
  // default flare.
  light->Attach(object, flare || !decal);
  if (decal) {
    const qzMatrix pose = PoseMatrix(object->GetRotation(), object->GetPosition());
    for (const qzWorldLight::LightPoint& p : light->points) {
      if (!callback.Cast(p.point.Transform(pose))) continue;
      light->PlaceDecal(callback.position, callback.GetSurfaceMatrix());
      object->lightDecal = 1;
    }
  }
  // Lamps without a pool join the list as well, so they count as neighbours in CrowdLights.
  qzWorldLightList.push_back(std::move(light));
}

void CrowdLights() {
  const size_t n = qzWorldLightList.size();
  std::vector<int32_t> neighbours(n, 0);
  std::vector<qzVector3> positions(n);
  for (size_t i = 0; i < n; ++i) positions[i] = qzWorldLightList[i]->owner->GetPosition();
  // Visits each pair once and raises both counts. Four lamps all close together have three
  // neighbours each and keep their pools; a fifth brings every count to four and all five lose
  // them.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      const qzVector3 d = positions[i] - positions[j];
      if (d.x * d.x + d.y * d.y + d.z * d.z < kCrowdDistanceSq) {
        ++neighbours[i];
        ++neighbours[j];
      }
    }
  // Runs after all the counting, so dropping one pool does not change the outcome for another
  // lamp.
  for (size_t i = 0; i < n; ++i)
    if (neighbours[i] > kCrowdLimit) qzWorldLightList[i]->decalShown = 0;
}
