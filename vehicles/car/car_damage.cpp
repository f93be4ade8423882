// qzCar's damage, wreck and contact rules.
#include <algorithm>
#include <cmath>

#include "effects/explosions/explosion.h"
#include "effects/messages/entity_messages.h"
#include "effects/particles/particle_makers.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "engine/physics/physics_messages.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_damage_parts.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/driver.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"
#include "world/session/world_scene.h"

namespace {

// Cars are the second row of the damage table.
constexpr int32_t kCarTarget = 2;

}  // namespace

int32_t qzCar::OnDamage(const qzDamageMessage* message) {
  if (message) ApplyDamage(*message);
  return 1;
}

// Runs the hit through the tests that can drop it, scales it, takes it off health, and then feeds
// the crash strength, the debris and the sideways impact. A forced hit passes the invulnerable and
// view tests and the cap.
void qzCar::ApplyDamage(const qzDamageMessage& message) {
  // A non-finite amount would poison health for good.
  if (!std::isfinite(message.amount) || !std::isfinite(message.direction.x) || !std::isfinite(message.direction.y) ||
      !std::isfinite(message.direction.z))
    return;
  if (message.onlyGeom && message.onlyGeom != box_.get()) return;
  // Exactly zero marks a wreck, which Wreck sets, so a wrecked car takes no more damage and is not
  // wrecked twice.
  if (health == 0.0f) return;
  if (invulnerable && !message.forced) return;
  // Set before the view test, so the mark stays even when the hit itself is then dropped;
  // OnCamModeOverride reads it.
  if (message.kind == qzDamageScript) scriptedDamage = 1;
  if (!message.forced && !NearAView(body_->GetPosition())) return;

  float a = ScaleDamage(message.amount, message.kind, kCarTarget);
  if (message.kind == qzDamageCrush) a = 1000.0f / type_->mass * a * 8.0f;
  // The cap comes before the cut for a car off its wheels. With maxHealth 100, a scaled 40 becomes
  // 20, and about 6.7 when no wheel touches.
  if (!message.forced) a = std::min(a, 0.2f * maxHealth);
  if (!HasWheelContact()) a /= 3.0f;
  // A crush at a speed of 100 or less costs no health, yet still counts towards the impact and
  // debris below.
  const bool spared = message.kind == qzDamageCrush && body_->GetLinearVel().Length() <= 100.0f;
  if (!spared) health -= a;
  // Hits that land while the timer is above zero add up in impactStrength; the first one after
  // that starts a new sum.
  if (crashTimer <= 0.0f) {
    crashTimer = 0.05f;
    impactStrength = 0.0f;
  }
  impactStrength += a;
  if (visible && message.kind != qzDamageFire && message.kind != qzDamageExplosion &&
      message.amount > 0.001f * maxHealth)
    ThrowDebris(message.amount);

  const bool client = g_gameSession && g_gameSession->IsClient();
  // A client never wrecks the car by itself: its health may fall below zero here until OnCarData
  // brings the host's value.
  if (!client && health <= 0.0f) Wreck(&message);

  qzMatrix frame = DriftFrame();
  const qzVector3 d(Dot(message.direction, qzVector3(frame.m[0][0], frame.m[0][1], frame.m[0][2])),
                    Dot(message.direction, qzVector3(frame.m[1][0], frame.m[1][1], frame.m[1][2])),
                    Dot(message.direction, qzVector3(frame.m[2][0], frame.m[2][1], frame.m[2][2])));
  float w = damageImpact.x + d.x * message.amount * 0.1f;
  // The parts along the other two axes push the value further to the side it already leans. From
  // 0, an amount of 10 along (0.6, 0, 0.8) gives 0.6, then 1.6 more, so 2.2.
  w += (std::fabs(d.y) + std::fabs(d.z)) * SignOf(w) * message.amount * 0.2f;
  damageImpact.x = Clamp(w, -10.0f, 10.0f);
}

// Bits of the body fly from random points of the car: more the harder the hit.
void qzCar::ThrowDebris(float amount) {
  if (!qzShared.smokeMaker) return;
  // Gives 1 to 40 pieces: a hit of 10 on a maxHealth of 100 makes 5, times 4, so 20.
  const int count = static_cast<int>(std::lround(Clamp(amount / maxHealth * 50.0f, 0.25f, 10.0f) * 4.0f));
  const qzMatrix m = body_->GetTransform();
  for (int i = 0; i < count; ++i) {
    qzParticle* bit = qzShared.smokeMaker->Allocate(1);
    if (!bit) return;
    bit->position =
        qzVector3(RandomRange(-12.5f, 12.5f), RandomRange(0.0f, 25.0f), RandomRange(-12.5f, 12.5f)).Transform(m);
    // Unlike the position, the velocity is not turned by the car's transform, so pieces fly
    // upwards even from a car on its roof.
    bit->velocity = qzVector3(RandomRange(-12.5f, 12.5f), RandomRange(0.0f, 25.0f), RandomRange(-12.5f, 12.5f));
    bit->SetQuadSize(0.25f);
    bit->UpdateRadius();
  }
}

void qzCar::Wreck(const qzDamageMessage* message) {
  health = 0.0f;
  wreckTime = 0.0f;
  qzExplosion::Create(nullptr, body_->GetPosition(), qzVector3(0.0f, 1.0f, 0.0f), 0, 0);
  qzEntityKilled killed;
  // Without a message or a source the car counts as its own killer.
  killed.killer = message && message->source ? message->source->GetId() : GetId();
  killed.killed = GetId();
  // A listener may leave the list while it hears the news.
  const std::vector<int32_t> copy = listeners;
  for (int32_t listener : copy) SendEntityKilled(GetScene(), listener, &killed, 0);
}

// Sets how one contact behaves. Friction starts at zero and the cases below raise it; a wreck
// returns early, before the wheel and chassis handling.
int32_t qzCar::OnContact(qzContactInfo* contact) {
  if (!contact) return 1;
  contact->ownBody = body_.get();
  contact->friction = 0.0f;
  contact->friction2 = 0.0f;
  if (health == 0.0f) {
    contact->friction = 5000.0f;
    return 1;
  }
  if (mesh_ && contact->ownGeom == mesh_.get()) {
    contact->ownBody = nullptr;
    contact->softCfm = 1e-5f;
  }
  qzPhysicsGeom* other = contact->otherGeom;
  // Follows the mesh case, so this softness replaces the mesh's when both apply.
  if (other && (other->GetCategoryBits() & 8u)) contact->softCfm = 0.01f;
  qzCar* otherCar = nullptr;
  if (other && (other->GetCategoryBits() & 0x200u)) otherCar = dynamic_cast<qzCar*>(contact->otherOwner);
  if (otherCar) {
    // A car contact out of view is refused and leaves the timers and the driver untouched.
    if (HasViews() && !NearAView(contact->position)) {
      contact->accept = 0;
      contact->proceed = 0;
      return 1;
    }
    // One car above 125 is enough, but a background car on either side keeps the friction at zero.
    if (!background && !otherCar->background &&
        (body_->GetLinearVel().Length() > 125.0f || otherCar->body_->GetLinearVel().Length() > 125.0f))
      contact->friction = 10000.0f;
    collisionCountdown = 0.5f;
    hitByNonRammer = otherCar->ram == 0;
  }
  for (int i = 0; i < 4; ++i)
    if (contact->ownGeom == wheels_[i].geom.get()) {
      WheelContact(*contact, i);
      return 1;
    }
  ChassisContact(*contact);
  if (otherCar)
    if (qzDriver* driver = GetDriver()) driver->OnCarHit();
  return 1;
}

void qzCar::WheelContact(qzContactInfo& contact, int index) {
  qzCarWheel& wheel = wheels_[index];
  contact.softErp = type_->suspensionErp;
  contact.softCfm = type_->suspensionCfm * 0.10101011f;
  wheel.sinceContact = 0.0f;
  // A depth of 0.02 adds 0.1, and the sum stops at 0.25 however many contacts arrive.
  wheel.suspension = std::min(wheel.suspension + 5.0f * contact.depth, 0.25f);
  if (!driveable) {
    contact.position.x -= 10.0f;
    contact.position.z -= 10.0f;
  }
  MarkSkid(contact, wheel);
}

void qzCar::ChassisContact(qzContactInfo& contact) {
  // Runs after the car case in OnContact, so with no wheel touching, 5000 replaces the 10000 set
  // there.
  if (!HasWheelContact()) contact.friction = 5000.0f;
  // A body scraping along the world or a car sheds a piece now and then,
  // where the game camera can see it.
  const qzPhysicsGeom* other = contact.otherGeom;
  // The random draw stands last, so it is made only when the other tests pass; then one contact in
  // eight, on average, throws a piece.
  if (visible && other && (other->GetCategoryBits() & 0x0Fu) && sparkTimer < 0.0f &&
      body_->GetLinearVel().Length() > 10.0f && RandomInt() % 8 == 0) {
    qzVector3 scatter(RandomRange(-0.5f, 0.5f), RandomRange(-0.5f, 0.5f), RandomRange(-0.5f, 0.5f));
    scatter.Normalize();
    CreateDamageSpark(*this, contact.position, contact.normal * 10.0f + scatter * 30.0f + qzVector3(0.0f, 25.0f, 0.0f));
    sparkTimer = 0.01f;
  }
  bodySinceContact = 0.0f;
}
