// qzCar's construction, scene entry and exit, queries and placement.
#include <algorithm>
#include <cmath>
#include <set>

#include "effects/messages/entity_messages.h"
#include "engine/log/log_hub.h"
#include "engine/maths/scalar.h"
#include "engine/physics/physics_world.h"
#include "multiplayer/net/net_host_node.h"
#include "render/models/mesh.h"
#include "script/messages/orientation_message.h"
#include "vehicles/camera/cam_mode.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_damage_parts.h"
#include "vehicles/car/car_light.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "vehicles/weapons/car_weapon.h"
#include "world/city/path_graph.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

// Makes cars from their type, takes them into and out of the scene, places them and answers
// queries about them. Create refuses types that could not drive, and the constructor builds the
// body and geoms but leaves the geoms outside the physics world. OnSceneAdd enters them and makes
// the special; OnSceneDel undoes this. Spawn joins the scene first, then sets the placement and
// lastly sends the host's init message, since the special's ID exists only after entry. The player
// is held by ID and looked up again for each query.
bool Positive(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

// Wheel radii, box and mass divide the drive and feed ODE's inertia.
bool qzCar::CanDrive(const qzCarType& type) {
  if (!type.IsUsable() || !Positive(type.mass)) return false;
  if (!Positive(type.boxHalfSize.x) || !Positive(type.boxHalfSize.y) || !Positive(type.boxHalfSize.z)) return false;
  for (float r : type.wheelRadius)
    if (!Positive(r)) return false;
  return !type.gearRatios.empty() && !type.torqueCurve.empty();
}

// Division by exactly zero gives the sign of x: 3/0 is 1, -3/0 is -1 and 0/0 is 0. A tiny y still
// divides, so the result is not bounded by 1.
float qzSafeRatio(float x, float y) {
  if (y != 0.0f) return x / y;
  return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

qzCar* qzCar::Create(const qzCarType* type, int32_t skin) {
  static std::set<const qzCarType*> warned;
  if (!type) return nullptr;
  if (!CanDrive(*type)) {
    if (warned.insert(type).second) LogWarning(g_logHub, "qzCar: car type %s cannot be driven", type->name);
    return nullptr;
  }
  if (!g_gameSession) return nullptr;
  return new qzCar(type, skin, &g_gameSession->World().Physics());
}

qzCar::qzCar(const qzCarType* type, int32_t skinIndex, qzPhysicsWorld* world) : type_(type), world_(world) {
  // Serials start at 1 and are not reused, unlike entity IDs; debris compares them to tell its own
  // car from a later one, and its default of 0 matches no car.
  static uint64_t made = 0;
  serial_ = ++made;
  box_ = std::make_unique<qzPhysicsBox>(type->boxHalfSize);
  body_ = std::make_unique<qzPhysicsBody>(world);
  Register();

  const int32_t skins = static_cast<int32_t>(type->skins.size());
  // Clamps to the skins there are: index 7 of 3 skins becomes 2, and an empty list, where skins -
  // 1 is -1, still gives 0.
  skin = std::max(0, std::min(skinIndex, skins - 1));
  std::vector<qzVector3> vertices;
  std::vector<int32_t> indices;
  if (!type->chassisModels.empty()) {
    qzMesh chassis(type->chassisModels[0], u"");
    const qzBox bounds = chassis.Bounds();
    if (bounds.halfExtents.y > 0.0f) chassisHeight_ = bounds.halfExtents.y * 2.0f;
    chassis.BuildCollisionMesh(vertices, indices);
  }

  box_->owner = this;
  // 0x204 shares the bit of value 4 with the box's own collide bits 7, so the boxes of two cars
  // match each other.
  box_->SetCategoryBits(0x204);
  box_->SetCollideBits(7);
  if (indices.size() >= 3) {
    mesh_ = std::make_unique<qzPhysicsTriMesh>();
    mesh_->Vertices() = vertices;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
      qzPhysicsTriangle t;
      for (size_t k = 0; k < 3; ++k) t.index[k] = static_cast<uint32_t>(indices[i + k]);
      mesh_->Triangles().push_back(t);
    }
    mesh_->Build();
    mesh_->owner = this;
    mesh_->SetCategoryBits(0x800);
    // The mesh asks for no contacts itself; it can be matched only by geoms whose collide bits
    // include 0x800.
    mesh_->SetCollideBits(0);
  }

  body_->flags = qzBodyTracked;
  body_->SetCentreOfMass(qzVector3(0.0f, -10.0f, 0.0f));
  body_->SetGeom(box_.get());
  // The geom needs its body before the offset, which ODE defines relative to that body.
  box_->SetBody(body_.get());
  box_->SetOffsetPosition(type->boxCentre);
  body_->SetMass(type->mass);
  const qzVector3 d = type->boxHalfSize * 2.0f;
  // Built from the box's full sizes, with the turn about the up axis weighted four times; mass is
  // not a factor here. Half sizes 10, 5 and 20 give d = (20, 10, 40) and so 1700, 8000 and 500.
  body_->SetInertiaDiagonal(qzVector3(d.y * d.y + d.z * d.z, 4.0f * (d.x * d.x + d.z * d.z), d.x * d.x + d.y * d.y));

  for (int i = 0; i < 4; ++i) {
    qzCarWheel& wheel = wheels_[i];
    wheel.geom = std::make_unique<qzPhysicsSphere>(type->wheelRadius[i]);
    wheel.geom->SetPosition(type->wheelPosition[i]);
    wheel.geom->SetCategoryBits(0);
    wheel.geom->SetCollideBits(1);
    wheel.geom->flags |= qzGeomProbe;
    wheel.geom->owner = this;
    wheel.attachment = type->wheelPosition[i];
    wheel.index = i;
    wheel.spinAngle = static_cast<float>(i);
  }
  boost.car = this;
  trails_.resize(type->trails.size());
  CreateSounds();
  LoadModels();
}

qzCar::~qzCar() {
  // Parts hold a plain pointer to this car, so they go while it is still whole.
  RebuildDamageParts(nullptr);
  ReleaseSounds();
  // Geoms first: the body unlinks its geom and leaves the world.
  for (qzCarWheel& wheel : wheels_) wheel.geom.reset();
  mesh_.reset();
  body_.reset();
  box_.reset();
}

int32_t qzCar::OnSceneAdd(void*) {
  qzScene* scene = GetScene();
  qzWideString horn;
  qzFormat(horn, "Vehicles\\%s\\Horn.wav", type_->name);
  if (type_->sirens.empty()) special_ = new qzCarHorn(horn);
  else special_ = new qzCarCop(horn);
  // Attached before it enters the scene, so it knows its car from its first message there.
  special_->Attach(this, false);
  if (scene) scene->AddEntity(special_);
  // A car may enter a scene again, so the boost and the crash state below start afresh; the new
  // boost needs its car pointer set once more.
  boost = qzCarBoost();
  boost.car = this;
  box_->AddToWorld(world_);
  if (mesh_) mesh_->AddToWorld(world_);
  for (qzCarWheel& wheel : wheels_) wheel.geom->AddToWorld(world_);
  body_->Enable();
  TakeLightSprites();
  StartSounds();
  crashTimer = 0.0f;
  impactStrength = 0.0f;
  sparkTimer = 0.0f;
  scriptedDamage = 0;
  if (wantsLight && scene) {
    light_ = new qzCarLight;
    light_->car = this;
    scene->AddEntity(light_);
  }
  return 1;
}

int32_t qzCar::OnSceneDel(void*) {
  ReleaseLightSprites();
  EndEffects();
  box_->RemoveFromWorld(world_);
  if (mesh_) mesh_->RemoveFromWorld(world_);
  for (qzCarWheel& wheel : wheels_) wheel.geom->RemoveFromWorld(world_);
  body_->Disable();
  if (special_) {
    // The member is cleared first, so nothing reached from the detach finds a special that is on
    // its way out.
    qzCarSpecialImpl* special = special_;
    special_ = nullptr;
    special->Attach(nullptr, false);
    special->Destroy();
  }
  if (light_) {
    qzCarLight* light = light_;
    light_ = nullptr;
    light->Destroy();
  }
  if (weapon_) SetWeapon(nullptr);
  if (specialItem_) SetSpecial(nullptr);
  StopSounds();
  if (figureId && GetScene()) GetScene()->DeleteEntityById(figureId);
  figureId = 0;
  return 1;
}

void qzCar::SetSpecial(qzCarSpecialImpl* item) {
  qzCarSpecialImpl* old = specialItem_;
  specialItem_ = item;
  if (old) old->Attach(nullptr, false);
  // The old item's type is read after its detach, so detaching must not delete it. The flag tells
  // the new item that it replaces one of its own kind.
  if (item) item->Attach(this, old && old->GetTypeId() == item->GetTypeId());
}

void qzCar::Spawn(const qzVector3& position, const qzQuaternion& orientation, const qzVector3& localVelocity,
                  int32_t entityId) {
  if (g_gameSession && g_gameSession->Scene()) {
    if (entityId) g_gameSession->Scene()->AddEntityWithId(this, entityId);
    else g_gameSession->Scene()->AddEntity(this);
  }
  SetPlacement(position, orientation, localVelocity);
  if (qzNetHostNode* host = g_gameSession ? g_gameSession->hostScene : nullptr) {
    qzCarInit init;
    init.specialId = special_ ? special_->GetId() : 0;
    const qzCarInitBytes bytes = EncodeCarInit(init);
    host->SendReliable(GetId(), qzCarInitMessage.id, bytes.data(), kCarInitSize, 0);
  }
}

qzVector3 qzCar::SetPlacement(const qzVector3& position, const qzQuaternion& orientation,
                              const qzVector3& localVelocity) {
  // The given point is raised by the chassis height, so a road node's position can be passed as it
  // is.
  const qzVector3 at(position.x, position.y + chassisHeight_, position.z);
  body_->SetPosition(at);
  body_->SetQuaternion(orientation);
  qzMatrix rotation;
  orientation.ToMatrix(rotation);
  // The velocity is turned by the new orientation: (0, 0, -100) means 100 along the car's negative
  // z, whatever its heading.
  body_->SetLinearVel(localVelocity.TransformNormal(rotation));
  // The wheels come along at once: the next collide, before any update,
  // would otherwise touch the ground where they stood before.
  const qzMatrix bodyMatrix = body_->GetTransform();
  for (qzCarWheel& wheel : wheels_) {
    wheel.worldPosition = (wheel.attachment + qzVector3(0.0f, wheel.suspension, 0.0f)).Transform(bodyMatrix);
    wheel.geom->SetPosition(wheel.worldPosition);
  }
  if (mesh_) {
    mesh_->SetPosition(body_->GetPosition());
    mesh_->SetQuaternion(body_->GetQuaternion());
  }
  return at;
}

bool qzCar::RemoveFromScene() {
  if (!g_gameSession || !g_gameSession->Scene()) return false;
  return g_gameSession->Scene()->RemoveEntity(this);
}

void qzCar::GetPosition(qzVector3& out) const { out = body_->GetPosition(); }
void qzCar::GetOrientation(qzQuaternion& out) const { out = body_->GetQuaternion(); }
void qzCar::GetVelocity(qzVector3& out) const { out = body_->GetLinearVel(); }
void qzCar::GetBounds(qzVector3& centre, qzVector3& halfSize) const {
  centre = type_->boxCentre;
  halfSize = type_->boxHalfSize;
}

void qzCar::SetPlayer(qzPlayer* player) { playerId_ = player ? player->GetId() : 0; }

qzPlayer* qzCar::GetPlayer() const {
  if (!playerId_ || !GetScene()) return nullptr;
  // The cast gives null when the ID is gone or now names another kind of entity.
  return dynamic_cast<qzPlayer*>(GetScene()->FindEntity(playerId_));
}

qzDriver* qzCar::GetDriver() const {
  qzPlayer* player = GetPlayer();
  if (!player || !GetScene()) return nullptr;
  return dynamic_cast<qzDriver*>(GetScene()->FindEntity(player->driverId));
}

qzEntity* qzCar::GetWeapon() const {
  if (!weapon_ || !GetScene()) return nullptr;
  return GetScene()->FindEntity(weapon_->GetId());
}

void qzCar::ClearControls() {
  throttle = brake = steering = handbrake = 0.0f;
  // Lets go of a held horn; a siren changes only on a press and stays as it is.
  if (special_) special_->Trigger(false, false);
  boost.SetActive(false);
}

qzMatrix qzCar::DriftFrame() const {
  qzMatrix frame = body_->GetTransform();
  frame.PreRotateAxis(qzVector3(0.0f, 1.0f, 0.0f), -driftAngle);
  return frame;
}

qzMatrix qzCar::GetDriverMatrix(bool level, bool pose, bool halfPitch) const {
  qzMatrix m = box_->GetTransform();
  if (level && HasWheelContact()) {
    const qzMatrix bodyMatrix = body_->GetTransform();
    qzVector3 up(bodyMatrix.m[1][0], bodyMatrix.m[1][1], bodyMatrix.m[1][2]);
    // Tilts under about eight degrees (cosine 0.99) count as level, which keeps small bumps out of
    // the result.
    if (up.y > 0.99f) up = qzVector3(0.0f, 1.0f, 0.0f);
    const qzVector3 forward(m.m[2][0], m.m[2][1], m.m[2][2]);
    const qzVector3 at(m.m[3][0], m.m[3][1], m.m[3][2]);
    qzMatrix::FromUpForward(forward, up, m);
    m.m[3][0] = at.x;
    m.m[3][1] = at.y;
    m.m[3][2] = at.z;
  }
  if (pose) {
    qzMatrix turn;
    turn.RotateAxis(qzVector3(1.0f, 0.0f, 0.0f), pitchTilt);
    turn.PostRotateAxis(qzVector3(0.0f, 0.0f, 1.0f), rollTilt);
    // The root makes a small boost show early: 0.25 pitches by 0.5, or by 0.25 when halved.
    // Negative values are raised to 0 first, as their root would be NaN.
    const float pitch = std::sqrt(std::max(boostFader, 0.0f)) * (halfPitch ? 0.5f : 1.0f);
    // Moving the wheel base centre to the origin and back makes the pitch turn about that point.
    turn.Translate(type_->wheelBaseCentre.Negated());
    turn.PostRotateAxis(qzVector3(1.0f, 0.0f, 0.0f), pitch);
    turn.Translate(type_->wheelBaseCentre);
    // Squares the lean but keeps its sign: -0.5 rolls by -0.1875.
    turn.PostRotateAxis(qzVector3(0.0f, 0.0f, 1.0f), lean * std::fabs(lean) * 0.75f);
    m = turn * m;
  }
  return m;
}

void qzCar::Unflip() {
  const qzMatrix m = body_->GetTransform();
  qzVector3 forward(m.m[2][0], 0.0f, m.m[2][2]);
  qzMatrix upright;
  // Flattening keeps the heading and drops pitch and roll. A car standing exactly on its nose has
  // no heading left, so the matrix stays as constructed.
  if (forward.Length() > 0.0f) qzMatrix::FromForward(forward, upright);
  qzQuaternion q;
  q.FromMatrix(upright);
  body_->SetQuaternion(q);
  flippedTimer = 0.0f;
  boostFader = 0.0f;
  lean = 0.0f;
}

int32_t qzCar::OnRespawn(void*) {
  if (g_gameSession && g_gameSession->IsClient()) return 1;
  const int32_t node = g_roadGraph1.FindNearestOpenNode(respawnPoint);
  qzQuaternion facing;
  const qzVector3 direction(respawnDirection.x, 0.0f, respawnDirection.z);
  if (direction.Length() > 0.0f) {
    qzMatrix m;
    qzMatrix::FromForward(direction, m);
    facing.FromMatrix(m);
  }
  // No open road node: the car stays where it is, the rest still happens.
  if (node >= 0 && node < static_cast<int32_t>(g_roadGraph1.nodes.size()))
    SetPlacement(g_roadGraph1.nodes[static_cast<size_t>(node)].position, facing, qzVector3());
  Unflip();
  driveable = 1;
  checkTimer = 3.0f;
  // Taken after the placement, so the sudden stop leaves no difference between the previous and
  // the current velocity.
  previousVelocity = body_->GetLinearVel();
  resetFlag = 1;
  return 1;
}
