// Dynamic objects: their pose, visibility and occlusion answers, and the
// collision dialogue that knocks props loose, starts leaves falling and sends
// whatever falls into water back to a respawn point.
#include <algorithm>

#include "engine/log/log_hub.h"
#include "engine/maths/geometry.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "world/city/world_geometry.h"
#include "world/city/world_model.h"
#include "world/city/world_object.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

// Category bits of cars, and of the other things that knock props over.
constexpr uint32_t kCarBits = 0x200;
// Bits 0x80, 0x40 and 0x08. Together with the car bit the mask is 0x2C8, so a geom of category
// 0x40 knocks a prop over and one of category 0x10 does not.
constexpr uint32_t kKnockerBits = 0xC8;
// How deep a knocked object may knock its neighbours in turn.
constexpr int32_t kMaxKnockDepth = 3;
// Shared by all objects: it counts how many KnockLoose calls are nested inside one another at the
// moment, and is back at 0 once the outermost returns.
int32_t g_knockDepth = 0;

}  // namespace

qzDynamicObject::qzDynamicObject() : box(qzVector3(1.0f, 1.0f, 1.0f)) {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzDynamicObject, &qzDynamicObject::Respawn>));
  QZ_REGISTER_HANDLER(s_messages, qzOcclusionDataMessage.id,
                      (qzForward<qzDynamicObject, &qzDynamicObject::OnOcclusionData>));
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (qzForward<qzDynamicObject, &qzDynamicObject::OnVisTest>));
  QZ_REGISTER_HANDLER(s_messages, qzOcclusionRenderMessage.id,
                      (qzForward<qzDynamicObject, &qzDynamicObject::OnOcclusionRender>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id,
                      (qzForward<qzDynamicObject, &qzDynamicObject::OnCollisionCull>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzDynamicObject, &qzDynamicObject::OnContact>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionMessage.id, (qzForward<qzDynamicObject, &qzDynamicObject::OnCollision>));
}

qzDynamicObject::~qzDynamicObject() {
  // The list holds plain pointers, so every entry for this object has to go before its memory
  // does.
  qzMovedObjectList.erase(std::remove(qzMovedObjectList.begin(), qzMovedObjectList.end(), this),
                          qzMovedObjectList.end());
}

// A body exists only while the object is knocked loose; at rest the home pose is the answer.
qzVector3 qzDynamicObject::GetPosition() { return body ? body->GetPosition() : homePosition; }

qzQuaternion qzDynamicObject::GetRotation() { return body ? body->GetQuaternion() : homeRotation; }

// Without a body this moves the home itself, and the object will be knocked loose from the new
// place.
void qzDynamicObject::SetPosition(const qzVector3& position) {
  if (body) body->SetPosition(position);
  else homePosition = position;
}

void qzDynamicObject::SetRotation(const qzQuaternion& rotation) {
  if (body) body->SetQuaternion(rotation);
  else homeRotation = rotation;
}

// The canFollow flag that counts is that of the part which ends up in front: the present head if
// it is set there, otherwise x, which then becomes the new head. If neither has it, x is logged
// and left out of the chain.
void qzDynamicObject::AddExtension(qzObjectExtension* x) {
  if (!extensions) {
    extensions = x;
  } else if (extensions->canFollow) {
    qzObjectExtension::Append(extensions, x);
  } else if (!x->canFollow) {
    LogVerbose(g_logHub, "Extension loop not possible!!");
  } else {
    qzObjectExtension::Append(x, extensions);
    extensions = x;
  }
}

int32_t qzDynamicObject::OnVisTest(void* data) {
  qzVisTest& test = *static_cast<qzVisTest*>(data);
  // Cleared first, so that each early return below leaves the test unanswered.
  test.answered = 0;
  if (test.flag != 0 && behaviour == 4) return 0;
  if (behaviour == 0) return qzWorldObject::OnVisTest(data);
  // A displaced object stays undrawn until Respawn clears the mark.
  if (hidden || displaced) return 0;
  qzGame* game = g_gameSession->currentGame;
  if (game && game->viewedPlayer && game->viewedPlayer->carId == 0 && hiddenOnFoot) return 0;
  qzBox test_box = worldBox;
  if (lightDecal) {
    // The light pool reaches 225 units around the lamp and 100 below it.
    qzVector3 low = worldBox.centre - worldBox.halfExtents;
    qzVector3 high = worldBox.centre + worldBox.halfExtents;
    low.x -= 225.0f;
    low.z -= 225.0f;
    high.x += 225.0f;
    high.z += 225.0f;
    low.y -= 100.0f;
    test_box.centre = (low + high) * 0.5f;
    // Needs the new centre from the line above. With centre y 0 and half height 50, low is -150
    // and high 50, so the centre drops to -50 and the half height becomes 100.
    test_box.halfExtents = high - test_box.centre;
  }
  if (!test.camera || !test.camera->Frustum().IsBoxVisible(test_box)) return 0;
  AddPartsToRenderList();
  test.answered = 1;
  test.visible = 0;
  // Lamps, flares and traffic-light lamps are drawn for the main view only.
  if (extensions && test.camera == g_gameSession->World().camera)
    for (qzObjectExtension* x = extensions; x; x = x->next) x->Draw();
  return 1;
}

int32_t qzDynamicObject::OnOcclusionData(void* data) {
  if (hidden) return 0;
  qzWorldObject::OnOcclusionData(data);
  // Has to follow the base call, so that this factor is the one that stands.
  if (behaviour != 0) static_cast<qzOcclusionData*>(data)->distanceFactor = 0.3f;
  return 1;
}

int32_t qzDynamicObject::OnOcclusionRender(void* data) {
  if (behaviour == 0) return qzWorldObject::OnOcclusionRender(data);
  qzMesh* unitBox = qzShared.unitBox;
  if (!unitBox) return 0;
  const qzOcclusionRender& request = *static_cast<qzOcclusionRender*>(data);
  const qzQuaternion rotation = GetRotation();
  qzMatrix turn;
  rotation.ToMatrix(turn);
  qzMatrix m;
  // Scale, turn, then move: half extents of (10, 20, 5) stretch the unit box to 20 by 40 by 10
  // along the model's own axes before it is turned. The box centre is a model-space offset, so it
  // is turned as well before being added to the position.
  m.Scale(model->box.halfExtents * 2.0f);
  m = m * turn;
  m.Translate(GetPosition() + model->box.centre.TransformNormal(turn));
  unitBox->Render(m, request.pass, 0);
  return 1;
}

int32_t qzDynamicObject::OnCollisionCull(void* data) {
  // A hidden object takes part in no collision; distance is the space's filter.
  static_cast<qzCollisionInfo*>(data)->accept = hidden ? 0 : 1;
  return 1;
}

int32_t qzDynamicObject::OnContact(void* data) {
  qzContactInfo& contact = *static_cast<qzContactInfo*>(data);
  contact.friction = 0.0f;
  contact.friction2 = 0.0f;
  if (keepStill && contact.otherGeom && (contact.otherGeom->GetCategoryBits() & kCarBits))
    contact.keepOtherBodyStill = 1;
  return 1;
}

int32_t qzDynamicObject::OnCollision(void* data) {
  qzCollisionInfo& info = *static_cast<qzCollisionInfo*>(data);
  qzPhysicsGeom* other = info.otherGeom;
  switch (behaviour) {
    case 4: {
      qzEntity* owner = other ? other->GetOwner() : nullptr;
      // A pure client leaves the respawn to the host; a machine that is both client and host still
      // sends it.
      if (!owner || (g_gameSession->IsClient() && !g_gameSession->IsHost())) break;
      uint8_t payload = 0;
      owner->HandleMessage(qzRespawnMessageMessage.id, &payload, 1, 0);
      if (qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr)
        sound->PlaySoundAt(u"Plons.WAV", other->GetPosition(), 100.0f, 250.0f, GameSoundGroup.GetVolume());
      break;
    }
    case 3:
      if (fallTimer == 0.0f) {
        // Any value but 0 marks the leaf as falling, so further contacts do not add it to the list
        // again. UpdateMoved counts on from here.
        fallTimer = 0.0001f;
        qzMovedObjectList.push_back(this);
      }
      info.accept = 0;  // leaves never block anything
      break;
    case 1:
    case 2:
      // An object that already has a body is loose and is not knocked a second time. This also
      // stops two neighbours from knocking each other without end.
      if (!body && other && (other->GetCategoryBits() & (kCarBits | kKnockerBits))) KnockLoose();
      break;
    default: break;
  }
  return 1;
}

void qzDynamicObject::KnockLoose() {
  for (qzObjectExtension* x = extensions; x; x = x->next) {
    x->SwitchOff();
    x->OnHit(homePosition);
  }
  if (qzFreeBodyPool.empty()) {
    body = std::make_unique<qzPhysicsOffsetBody>(&g_gameSession->World().Physics());
  } else {
    body = std::move(qzFreeBodyPool.back());
    qzFreeBodyPool.pop_back();
    // A body from the pool may still carry the motion of the object that used it last.
    body->SetLinearVel(qzVector3());
    body->SetAngularVel(qzVector3());
  }
  body->SetGeom(&box);
  body->SetMass(100.0f);
  body->offset = model->box.centre;
  body->SetQuaternion(homeRotation);
  body->SetPosition(homePosition);
  const qzVector3& h = model->box.halfExtents;
  // Thin props get at least 5 on each axis for the inertia only, so half extents of (2, 40, 3)
  // count as (5, 40, 5); the collision box keeps its real size.
  body->SetBoxInertia(qzVector3(std::max(h.x, 5.0f), std::max(h.y, 5.0f), std::max(h.z, 5.0f)));
  restTimer = 0.0f;
  qzMovedObjectList.push_back(this);
  // The first object tests its neighbours at depth 0, they test theirs at 1 and those at 2.
  // Objects knocked at depth 3 come loose but test no further. The body is already set here, so a
  // neighbour cannot knock this object again.
  if (g_knockDepth < kMaxKnockDepth && qzDynamicObjectSpace) {
    // A knocked object knocks the neighbours it overlaps, a few levels deep.
    box.flags |= qzGeomProbe;
    ++g_knockDepth;
    g_gameSession->World().Physics().TestPair(&box, qzDynamicObjectSpace.get());
    --g_knockDepth;
    box.flags &= ~qzGeomProbe;
  }
  if (qzVisibility* visibility = g_gameSession->World().Visibility()) visibility->AddTested(this);
}

// Also the handler for a game reset, so it has to work for an object that was never knocked and
// has no body.
int32_t qzDynamicObject::Respawn(void*) {
  if (body) {
    // The box belongs to this object, so it is detached before the body goes to the pool for
    // another one to use. The move leaves body null, which makes the home pose valid again and
    // lets the next hit knock the object loose.
    body->SetGeom(nullptr);
    body->Disable();
    qzFreeBodyPool.push_back(std::move(body));
  }
  PlaceAtHome();
  const qzMatrix pose = HomePose();
  // The collision box is centred on the model's box, not on the model's origin, so its place is
  // the box centre carried through the home pose.
  box.SetPosition(model->box.centre.Transform(pose));
  box.SetQuaternion(homeRotation);
  if (qzVisibility* visibility = g_gameSession->World().Visibility()) visibility->RemoveTested(this);
  displaced = 0;
  fallTimer = 0.0f;
  return 1;
}

// True is returned only by the call that respawns the object.
bool qzDynamicObject::UpdateMoved(float dt) {
  // Leaves only advance their timer; the rest and distance checks below do not apply to them.
  if (behaviour == 3) {
    fallTimer += dt;
    return false;
  }
  if (body && body->IsEnabled()) {
    const qzMatrix pose = PoseMatrix(GetRotation(), GetPosition());
    pose.Transpose(worldMatrix);
    // The box follows the body, so range and view tests see where it lies.
    worldBox = TransformBox(model->box, pose);
    qzWorldScene& world = g_gameSession->World();
    if (behaviour != 2 && world.worldGeometry) world.Physics().TestPair(&box, world.worldGeometry);
    const qzVector3 v = body->GetLinearVel();
    // This is the squared speed, so the limit is a speed of about 15.8. Spin is not looked at.
    if (v.x * v.x + v.y * v.y + v.z * v.z < 250.0f) {
      restTimer += dt;
      // The slow time must be unbroken, as one faster frame resets it. With steps of 0.25 the
      // third reaches 0.75, which is not yet over the limit, and the fourth puts the body to
      // sleep.
      if (restTimer > 0.75f) {
        body->Disable();
        restTimer = 0.0f;
      }
    } else {
      restTimer = 0.0f;
    }
  }
  const qzCamera* camera = g_gameSession->World().camera;
  if (!camera) return false;
  // Size class 0 is seen up to the far clip plane; the other classes start at detail distance 0,
  // so class 1 reads entry 0.
  const float reach = model->sizeClass == 0 ? camera->FarClip() : camera->DetailDistance(model->sizeClass - 1);
  // The margin of a quarter turns a reach of 1000 into 1250, so nothing is removed right at the
  // edge of sight.
  const float range = 1.25f * reach;
  auto farther = [&](const qzVector3& p) {
    const qzVector3 d = p - camera->Position();
    return d.x * d.x + d.y * d.y + d.z * d.z > range * range;
  };
  // Going home takes two steps: the object is first taken out of view where it lies, then waits
  // until its home is out of range too, so it does not reappear in front of the camera. Both can
  // happen in one call.
  if (!hidden && farther(worldBox.centre)) {
    displaced = 1;
    if (body) body->Disable();
  }
  if (displaced && farther(homePosition)) {
    Respawn(nullptr);
    return true;
  }
  return false;
}
