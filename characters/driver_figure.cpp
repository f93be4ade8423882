/*
 * Poses a driver on a car's seat by blending steering clips, and lets the figure fall as a rag
 * doll of hinged bodies once the car is not driveable. The constructor loads the model and clips
 * and builds one record per bone in bones_. Update then blends the pose, decides between seated
 * and thrown, and ends with SyncBodies. While seated the skeleton drives the bodies; while thrown
 * the bodies drive the skeleton. OnContact takes part through the car: it clears driveable, and
 * the next Update acts on that.
 */
#include "characters/driver_figure.h"

#include <algorithm>
#include <cmath>

#include "characters/body_mesh.h"
#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_joint.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/animation.h"
#include "render/models/mesh.h"
#include "render/models/skeleton.h"
#include "vehicles/camera/cam_mode.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/player.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr float kDegrees = 0.017453293f;
constexpr uint32_t kBoneCategory = 1024;
constexpr uint32_t kSeatedCollide = 1;
// 0xC01 contains the bone category itself (1024 is 0x400), which the seated mask lacks. Bones of a
// thrown figure can therefore meet each other, and OnContact has to refuse the joined pairs.
constexpr uint32_t kThrownCollide = 0xC01;
// The rag doll lies still below this speed of its root...
constexpr float kRestSpeed = 70.0f;
// ...for this long before the car is respawned.
constexpr float kFallTime = 3.0f;

// The unit vector from a bone's start to its end; (0, 0, 1) for a bone of no length.
qzVector3 Direction(const qzBone& bone) {
  qzVector3 d = bone.tail - bone.head;
  if (d.Length() <= 0.0f) return qzVector3(0.0f, 0.0f, 1.0f);
  d.Normalize();
  return d;
}

// One non-zero side is enough; only a size of 0, 0, 0 leaves the bone with a body but no geom.
bool HasBox(const qzBone& bone) {
  return bone.shapeSize.x != 0.0f || bone.shapeSize.y != 0.0f || bone.shapeSize.z != 0.0f;
}

// The rotation part of a matrix, no translation.
qzMatrix RotationOf(const qzMatrix& m) {
  qzMatrix r = m;
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
  return r;
}

}  // namespace

// Half a sine wave, flat at both ends: 0 gives 0, 0.25 gives about 0.146, 0.5 gives 0.5 and 1
// gives 1. The weights for s and 1 - s add up to 1, which Update relies on for its two steering
// layers.
float qzSteerLayerWeight(float source) {
  const float s = Clamp(source, 0.0f, 1.0f);
  return (std::sin(kPi * s + 1.5f * kPi) + 1.0f) * 0.5f;
}

qzDriverBone::qzDriverBone() = default;
qzDriverBone::~qzDriverBone() = default;
qzDriverBone::qzDriverBone(qzDriverBone&&) noexcept = default;
qzDriverBone& qzDriverBone::operator=(qzDriverBone&&) noexcept = default;

qzAnimatedDriver::qzAnimatedDriver(std::unique_ptr<qzPlayerBody> body, qzCar* car) : body_(std::move(body)), car_(car) {
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (qzForward<qzAnimatedDriver, &qzAnimatedDriver::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzAnimatedDriver, &qzAnimatedDriver::Release>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzAnimatedDriver, &qzAnimatedDriver::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (qzForward<qzAnimatedDriver, &qzAnimatedDriver::OnVisTest>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzAnimatedDriver, &qzAnimatedDriver::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzAnimatedDriver, &qzAnimatedDriver::OnContact>));
  QZ_REGISTER_HANDLER(s_messages, qzCamOrientationMessage.id,
                      (qzForward<qzAnimatedDriver, &qzAnimatedDriver::OnCamOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzCamModeOverrideMessage.id,
                      (qzForward<qzAnimatedDriver, &qzAnimatedDriver::OnCamModeOverride>));
  QZ_REGISTER_HANDLER(s_messages, qzCamModeMessage.id, (qzForward<qzAnimatedDriver, &qzAnimatedDriver::OnCamMode>));
  QZ_REGISTER_HANDLER(s_messages, qzRespawnMessageMessage.id,
                      (qzForward<qzAnimatedDriver, &qzAnimatedDriver::OnRespawn>));

  const qzWideString& folder = body_->folder;
  model_ = LoadBodyMesh(InFolder(folder, "Body.QZM"));
  skeleton_ = std::make_unique<qzSkeleton>(InFolder(folder, "Body.QZSK"), model_.get());
  slowSteer_ = std::make_unique<qzAnimation>(InFolder(folder, "SlowSteer.QZA"), true);
  steer_ = std::make_unique<qzAnimation>(InFolder(folder, "Steer.QZA"), true);
  jumpSteer_ = std::make_unique<qzAnimation>(InFolder(folder, "JumpSteer.QZA"), true);
  for (qzAnimation* clip : {slowSteer_.get(), steer_.get(), jumpSteer_.get()}) skeleton_->AddAnimation(clip);

  // Without the rag doll bones_ stays empty, so SyncBodies has nothing to do and RootBody gives
  // null; the figure is still posed and drawn.
  if (UsableSkeleton()) {
    BuildBones(g_gameSession ? &g_gameSession->World().Physics() : nullptr);
  } else {
    LogWarning(g_logHub,
               "qzAnimatedDriver: %s holds a bone point or box size that is not a usable number; the figure gets no "
               "rag doll",
               InFolder(folder, "Body.QZSK"));
  }
  if (car_) ComputeSeat();
  SyncBodies(0.0f);
  qzFileSystem::List(fallSounds_, InFolder(folder, "Fall*.WAV"), true, true);
  // Throw takes a random number modulo the size of this list, so it must hold at least one name.
  if (fallSounds_.empty()) fallSounds_.push_back(InFolder(folder, "Fall.WAV"));
}

qzAnimatedDriver::~qzAnimatedDriver() {
  // The physics library's objects go first: hinges, then geoms, then bodies.
  for (qzDriverBone& b : bones_) b.hinge.reset();
  for (qzDriverBone& b : bones_) b.geom.reset();
  for (qzDriverBone& b : bones_) b.body.reset();
  bones_.clear();
  // Bindings point at the clips: the skeleton goes first.
  skeleton_.reset();
  slowSteer_.reset();
  steer_.reset();
  jumpSteer_.reset();
  fallSounds_.clear();
}

bool qzAnimatedDriver::UsableSkeleton() const {
  // The physics library aborts on boxes of negative or non-number sizes at
  // once, and on anchors and axes that are not numbers at its first step. A
  // bone whose length overflows has no direction, so its rest frame would
  // be no rotation at all, which the library also aborts on.
  bool usable = true;
  struct Check {
    bool& usable;
    void operator()(const qzBone& b) const {
      if (!Finite(b.head) || !Finite(b.tail) || !Finite(b.shapeCentre) || !qzUsableSize(b.shapeSize)) usable = false;
      if (usable && !std::isfinite((b.tail - b.head).Length())) usable = false;
      for (const qzBone& child : b.children) (*this)(child);
    }
  };
  const Check check{usable};
  for (const qzBone& root : skeleton_->Roots()) check(root);
  return usable;
}

// Works in two passes. The first walks the bone tree and adds a parent before its children; the
// second links them with hinges. Linking waits until bones_ has stopped growing, because it holds
// references into the vector.
void qzAnimatedDriver::BuildBones(qzPhysicsWorld* world) {
  if (!world) return;
  struct Walk {
    qzAnimatedDriver& self;
    qzPhysicsWorld* world;
    int32_t operator()(const qzBone& bone) const {
      qzDriverBone record;
      record.bone = &bone;
      qzMatrix::FromForward(Direction(bone), record.restBasis);
      const bool box = HasBox(bone);
      // With a box the centre is the bone's shape centre turned by the rest basis; without one it
      // is halfway between head and tail.
      record.restCentre = box ? bone.shapeCentre.TransformNormal(record.restBasis) : (bone.head + bone.tail) * 0.5f;
      if (box) {
        record.geom = std::make_unique<qzPhysicsBox>(bone.shapeSize);
        record.geom->SetCategoryBits(kBoneCategory);
        record.geom->SetCollideBits(kSeatedCollide);
        record.geom->owner = &self;
      }
      record.body = std::make_unique<qzPhysicsBody>(world);
      // The bodies start in the rest pose because the second pass gives the hinges their anchors
      // and axes in the same rest coordinates. SyncBodies moves them to the seat later.
      record.body->SetPosition(record.restCentre);
      record.body->SetRotation(record.restBasis);
      if (record.geom) record.body->SetGeom(record.geom.get());
      record.position = record.restCentre;
      record.rotation.FromMatrix(record.restBasis);
      const int32_t index = static_cast<int32_t>(self.bones_.size());
      self.bones_.push_back(std::move(record));
      for (const qzBone& child : bone.children) {
        const int32_t c = (*this)(child);
        // The parent is looked up again by index: the recursive call may have made the vector
        // grow, which would leave a reference to it dangling.
        self.bones_[static_cast<size_t>(index)].children.push_back(c);
      }
      return index;
    }
  };
  const Walk walk{*this, world};
  for (const qzBone& root : skeleton_->Roots()) {
    const int32_t r = walk(root);
    // A root has no entry; it keeps the default mass with its own inertia.
    qzPhysicsBody& body = *bones_[static_cast<size_t>(r)].body;
    body.SetMass(10.0f);
    body.SetSphereInertia(std::max(1.0f, root.shapeSize.Length()));
  }

  for (qzDriverBone& parent : bones_) {
    for (int32_t c : parent.children) {
      qzDriverBone& child = bones_[static_cast<size_t>(c)];
      const qzJointEntry entry = body_->JointFor(parent.bone->name, child.bone->name);
      child.body->SetMass(entry.mass);
      // A box of 3 by 4 by 0 gives 5; the floor of 1 keeps a bone without a box from having no
      // inertia.
      child.body->SetSphereInertia(std::max(1.0f, child.bone->shapeSize.Length()));
      child.hinge = std::make_unique<qzHingeJoint>(world);
      child.hinge->SetBodies(parent.body.get(), child.body.get());
      child.hinge->Attach();
      child.hinge->SetAnchor(child.bone->head);
      qzVector3 axis;
      // The hinge turns about the normal of the plane in which the two bones lie. Bones in one
      // line have a cross product of zero length, so the z axis stands in.
      Direction(*parent.bone).Cross(Direction(*child.bone), axis);
      if (axis.Length() <= 1e-6f) axis = qzVector3(0.0f, 0.0f, 1.0f);
      else axis.Normalize();
      child.hinge->SetAxis(axis.x, axis.y, axis.z);
      qzJointLimits limits;
      limits.enabled = entry.limit1Enabled;
      limits.low = entry.limit1Low * kDegrees;
      limits.high = entry.limit1High * kDegrees;
      child.hinge->SetLimits(limits);
    }
  }
}

// The seat offset is applied first, in the car's own coordinates, and the car's driver matrix then
// carries it into the world. Without a car the frame is the identity.
qzMatrix qzAnimatedDriver::SeatFrame() const {
  if (!car_) return qzMatrix::Identity;
  qzMatrix seat;
  if (const qzCarType* type = car_->Type()) seat.Translate(type->driverSeat);
  return seat * car_->GetDriverMatrix(true, true, false);
}

void qzAnimatedDriver::ComputeSeat() {
  const qzMatrix seat = SeatFrame();
  seatPosition = MatrixRow(seat, 3);
  seatRotation.FromMatrix(seat);
}

// The walk adds the first root before anything else, so index 0 is that root.
qzPhysicsBody* qzAnimatedDriver::RootBody() const { return bones_.empty() ? nullptr : bones_[0].body.get(); }

// Copies the pose one way or the other, depending on thrown_. Seated, the bodies are set from the
// skeleton and disabled, so the simulation does not move them. Thrown, they are enabled and the
// skeleton is set from them. position and rotation are kept up to date in both states, so the fall
// starts from the seated pose.
void qzAnimatedDriver::SyncBodies(float dt) {
  const qzMatrix seat = SeatFrame();
  qzMatrix unseat;
  seat.GetRigidInverse(unseat);
  for (qzDriverBone& b : bones_) {
    if (!b.body) continue;
    const int32_t index = b.bone->index;
    const bool posed = index >= 0 && index < skeleton_->BoneCount();
    if (!thrown_) {
      const qzMatrix toWorld = (posed ? skeleton_->BoneMatrix(index) : qzMatrix::Identity) * seat;
      const qzVector3 position = b.restCentre.Transform(toWorld);
      qzQuaternion rotation;
      rotation.FromMatrix(RotationOf(b.restBasis * toWorld));
      const qzVector3 old = b.body->GetPosition();
      b.body->SetPosition(position);
      b.body->SetQuaternion(rotation);
      // The velocity comes from the distance moved: 2 units in 0.02 s give 100. The bodies thus
      // already hold the car's motion when the figure is thrown out. A dt of 0 gives no velocity
      // instead of a division by zero.
      b.body->SetLinearVel(dt > 0.0f ? (position - old) / dt : qzVector3());
      b.body->SetAngularVel(qzVector3());
      b.body->Disable();
      b.position = position;
      b.rotation = rotation;
      if (b.geom) {
        b.geom->SetCategoryBits(kBoneCategory);
        b.geom->SetCollideBits(kSeatedCollide);
      }
      continue;
    }
    // The shown pose follows the body with a delay: at dt 0.02 it covers 0.3 of the gap, and from
    // 1/15 s on all of it.
    const float t = dt * 15.0f;
    b.position = LerpClamped(b.position, b.body->GetPosition(), t);
    b.rotation.Slerp(b.body->GetQuaternion(), Clamp(t, 0.0f, 1.0f), b.rotation);
    if (posed) {
      // Back into the seat's coordinates: the bone matrix that carries the
      // rest centre and rotation to this pose.
      qzMatrix pose;
      pose.FromQuaternionTranslation(b.rotation, b.position);
      const qzMatrix inSeat = pose * unseat;
      qzMatrix unbasis;
      // The rest basis is a pure rotation, so its transpose is its inverse; it is taken out to
      // leave the turn from rest to the present pose.
      b.restBasis.Transpose(unbasis);
      qzMatrix bone = RotationOf(unbasis * RotationOf(inSeat));
      // Chosen so that the rest centre lands on the body: with no turn, a centre at height 2 and a
      // body at height 5 give a shift of 3.
      const qzVector3 moved = MatrixRow(inSeat, 3) - b.restCentre.TransformNormal(bone);
      bone.m[3][0] = moved.x;
      bone.m[3][1] = moved.y;
      bone.m[3][2] = moved.z;
      skeleton_->SetBoneMatrix(index, bone);
    }
    b.body->Enable();
    if (b.geom) {
      b.geom->SetCategoryBits(kBoneCategory);
      b.geom->SetCollideBits(kThrownCollide);
    }
  }
}

// Maps steering to 0..2 with 1 as straight ahead; Update multiplies by half the clip length.
// Steering 15 of a range of 30 gives 1.5, three quarters into the clip. car_ must not be null,
// which Update has checked before it calls.
float qzAnimatedDriver::Phase() const {
  const float range = car_->Type() ? car_->Type()->steeringAngle : 0.0f;
  // A type without a usable steering angle would pose the figure from a
  // number that is not one.
  if (!std::isfinite(range) || range == 0.0f) return 1.0f;
  const float phase = car_->steeringAngle / range + 1.0f;
  return std::isfinite(phase) ? Clamp(phase, 0.0f, 2.0f) : 1.0f;
}

void qzAnimatedDriver::Throw() {
  if (qzSoundSystem* sound = qzEngineSound()) {
    const size_t pick = static_cast<size_t>(qzRand()) % fallSounds_.size();
    sound->PlaySoundAt(fallSounds_[pick], seatPosition, 100.0f, 1000.0f, GameSoundGroup.GetVolume());
  }
  fallTimer = kFallTime;
}

int32_t qzAnimatedDriver::Update(void* data) {
  if (!car_) return 1;
  const float dt = data ? *static_cast<const float*>(data) : 0.0f;

  // 1. The steer blend leans to the fast clip while the throttle is open.
  steerBlend = Clamp(steerBlend + (car_->throttle > 0.5f ? 2.0f : -2.0f) * dt, 0.0f, 1.0f);
  const float phase = Phase();

  // 2. The two steering layers, eased in and out.
  std::vector<qzBlendEntry> layers;
  const auto at = [&](qzAnimation* clip) { return clip->GetDuration(true) * phase * 0.5f; };
  // A steerBlend of 0.25 gives the fast clip about 0.146 and the slow one 0.854. A layer whose
  // weight is zero is left out.
  const float slow = qzSteerLayerWeight(1.0f - steerBlend);
  if (slow > 0.0f) layers.push_back({slowSteer_.get(), at(slowSteer_.get()), slow});
  if (slow != 1.0f) {
    const float fast = qzSteerLayerWeight(steerBlend);
    if (fast > 0.0f) layers.push_back({steer_.get(), at(steer_.get()), fast});
  }

  // 3. Up off the seat while airborne or boosting.
  const float jumpTarget = !car_->HasWheelContact() || car_->boost.active ? 1.0f : 0.0f;
  // Closes a share of the gap: with dt 0.05 a fifth of it. The approach never quite arrives, so
  // 0.001 and 0.999 below count as none and full.
  jumpBlend += (jumpTarget - jumpBlend) * Clamp(4.0f * dt, 0.0f, 1.0f);
  if (jumpBlend > 0.001f) {
    if (jumpBlend > 0.999f) layers.clear();
    layers.push_back({jumpSteer_.get(), at(jumpSteer_.get()), jumpBlend});
  }

  // 4.
  skeleton_->SetBlend(layers);
  skeleton_->Advance(dt);

  // 5. The game camera watches the rag doll, and the player again once seated.
  qzEntityCamera* camera = g_gameSession ? g_gameSession->camera : nullptr;
  qzPlayer* player = car_->GetPlayer();
  // Targets are compared by id, so the figure needs one of its own. thrown_ still holds the last
  // update's state here, and the camera changes over one update after the throw.
  if (camera && player && GetId() != 0) {
    if (!thrown_ && camera->targetId == GetId()) camera->targetId = player->GetId();
    if (thrown_ && camera->targetId == player->GetId()) camera->targetId = GetId();
  }

  // 6. Thrown out with a cry; lying still long enough brings the car back.
  if (!thrown_ && !car_->driveable) {
    Throw();
  } else if (thrown_ && car_->health != 0.0f) {
    qzPhysicsBody* root = RootBody();
    // Without a rag doll the speed counts as 0, so the timer still runs out and the respawn is
    // still asked for.
    const float speed = root ? root->GetLinearVel().Length() : 0.0f;
    if (speed < kRestSpeed) {
      fallTimer -= dt;
      // Goes through OnRespawn, which hands the request to the car. Step 7 then reads driveable
      // afresh, so the car's answer already counts in this update.
      if (fallTimer < 0.0f) HandleMessage(qzRespawnMessageMessage.id, nullptr, 0, 0);
    } else {
      fallTimer = kFallTime;
    }
  }

  // 7.
  thrown_ = !car_->driveable;
  ComputeSeat();

  // 8. Where the camera looks, and where the car comes back.
  if (thrown_) {
    if (qzPhysicsBody* root = RootBody()) cameraPosition = LerpClamped(cameraPosition, root->GetPosition(), 3.0f * dt);
  } else {
    cameraPosition = seatPosition;
    cameraRotation = seatRotation;
    // The respawn point moves only while a wheel touches something, so a car lost in mid-air comes
    // back where it last had contact.
    if (car_->HasWheelContact()) {
      car_->respawnPoint = seatPosition;
      car_->respawnDirection = MatrixRow(SeatFrame(), 2);
    }
  }

  // 9.
  SyncBodies(dt);
  return 1;
}

int32_t qzAnimatedDriver::OnSceneAdd(void*) {
  if (car_) ComputeSeat();
  cameraPosition = seatPosition;
  cameraRotation = seatRotation;
  // The bodies are brought to the seat before their geoms join the world, or these would enter it
  // at an outdated place.
  SyncBodies(0.0f);
  qzPhysicsWorld* world = g_gameSession ? &g_gameSession->World().Physics() : nullptr;
  if (world)
    for (qzDriverBone& b : bones_)
      if (b.geom) b.geom->AddToWorld(world);
  return 1;
}

int32_t qzAnimatedDriver::Release(void*) {
  Destroy();
  return 1;
}

int32_t qzAnimatedDriver::OnVisTest(void* data) {
  auto& test = *static_cast<qzVisTest*>(data);
  test.answered = 1;
  // Once thrown, the figure no longer depends on whether the car is visible.
  test.visible = thrown_ || (car_ && car_->visible) ? 1 : 0;
  return 1;
}

int32_t qzAnimatedDriver::OnRender(void* data) {
  const auto& render = *static_cast<const qzRender*>(data);
  // The seat frame serves for the rag doll as well, because SyncBodies has already turned the
  // bodies' poses into seat coordinates.
  skeleton_->Draw(SeatFrame(), render.pass, render.style);
  return 1;
}

int32_t qzAnimatedDriver::OnContact(void* data) {
  auto& contact = *static_cast<qzContactInfo*>(data);
  // 1. A blow to the head throws the driver out, where the host decides.
  if (car_ && car_->driveable && car_->checkTimer <= 0.0f && qzCar::NearAView(contact.position)) {
    const qzDriverBone* own = nullptr;
    for (const qzDriverBone& b : bones_)
      if (b.geom && b.geom.get() == contact.ownGeom) own = &b;
    if (own) {
      qzWideString name = own->bone->name;
      qzWideUpper(name);
      const bool client = g_gameSession && g_gameSession->IsClient();
      // The name is in capitals by now, so any spelling of head matches. A client leaves the
      // decision alone; elsewhere the cleared flag makes the next Update throw the driver.
      if (name == u"HEAD" && !client) car_->driveable = 0;
    }
  }
  // 2. The rag doll: joined bones pass through each other. The own body
  // stays in every contact joint: kept still, the physics layer would make
  // no joint with the static city at all and the figure would fall through.
  if (thrown_) {
    if (contact.ownBody && contact.otherBody && contact.ownBody->IsConnectedTo(contact.otherBody)) contact.accept = 0;
    contact.friction = 10.0f;
  }
  return 1;
}

// Gives the camera a level heading: tilt is removed, and a heading that points straight up or down
// is replaced by the z axis. While the figure is thrown, cameraRotation keeps its last seated
// value, so the view does not spin with the body.
int32_t qzAnimatedDriver::OnCamOrientation(void* data) {
  auto& record = *static_cast<qzCamOrientation*>(data);
  record.position = cameraPosition;
  qzMatrix turn;
  turn.SetRotation(cameraRotation);
  qzVector3 heading = MatrixRow(turn, 2);
  heading.y = 0.0f;
  if (heading.Length() > 0.0f) heading.Normalize();
  else heading = qzVector3(0.0f, 0.0f, 1.0f);
  qzMatrix facing;
  qzMatrix::FromForward(heading, facing);
  qzQuaternion q;
  q.FromMatrix(facing);
  record.rotation = q;
  record.lookRotation = q;
  record.lead = qzVector3();
  return 1;
}

int32_t qzAnimatedDriver::OnCamModeOverride(void*) { return 1; }

int32_t qzAnimatedDriver::OnCamMode(void* data) {
  if (car_) car_->HandleMessage(qzCamModeMessage.id, data, static_cast<int32_t>(sizeof(qzCamMode)), 0);
  return 1;
}

// Clearing thrown_ lets the next body sync put the figure back on the seat, but Update sets the
// flag again if the car is still not driveable.
int32_t qzAnimatedDriver::OnRespawn(void*) {
  if (car_) car_->HandleMessage(qzRespawnMessageMessage.id, nullptr, 0, 0);
  thrown_ = false;
  return 1;
}
