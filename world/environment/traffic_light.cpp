/*
 * Runs traffic lights in groups whose phases take turns. A group's Update moves one timer, which
 * encodes both the time and the stage of the cycle, and passes colour changes to the lights of a
 * phase through SetState. Each light turns its state into the stop flag of its road node at once,
 * while UpdateLamps fades the lamps and ground pools towards it over several frames. Drawing comes
 * separately, through the pole that the light chains itself to.
 */
#include "world/environment/traffic_light.h"

#include <algorithm>

#include "engine/maths/random.h"
#include "framework/core/engine.h"
#include "world/city/path_graph.h"
#include "world/city/world_light.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

// Never destroyed at exit; the world scene's release frees them.
std::vector<std::unique_ptr<qzTLGroup>>& qzTLGroupList = *new std::vector<std::unique_ptr<qzTLGroup>>;
// Every light's decals keep plain pointers to these two, so they must outlive the lights.
std::unique_ptr<qzDecalMaterial>& qzTLRedMaterial = *new std::unique_ptr<qzDecalMaterial>;
std::unique_ptr<qzDecalMaterial>& qzTLGreenMaterial = *new std::unique_ptr<qzDecalMaterial>;

namespace {

// Initial lamp colours, red, amber and green, as bytes over 255.
constexpr int kLampColours[3][4] = {{207, 42, 62, 255}, {244, 246, 125, 128}, {114, 201, 48, 64}};

}  // namespace

qzTLLight::qzTLLight(qzDynamicObject* pole, qzRoadNode* guarded) : object(pole), node(guarded) {
  if (!qzTLRedMaterial) qzTLRedMaterial = MakeDecalMaterial(u"qzDecal_Add.QZS", u"Lightmap_R.QZT");
  if (!qzTLGreenMaterial) qzTLGreenMaterial = MakeDecalMaterial(u"qzDecal_Add.QZS", u"Lightmap_G.QZT");
  redDecal.material = qzTLRedMaterial.get();
  greenDecal.material = qzTLGreenMaterial.get();
  qzMatrix rotation;
  object->GetRotation().ToMatrix(rotation);
  const qzVector3 r1(rotation.m[1][0], rotation.m[1][1], rotation.m[1][2]);
  const qzVector3 r2(rotation.m[2][0], rotation.m[2][1], rotation.m[2][2]);
  // The amber lamp is placed along the pole's own axes, the other two straight above and below it
  // in the world: an unturned pole at the origin has red at 0, 6.8, -8 and green at 0, -4.2, -8.
  const qzVector3 amber = object->GetPosition() + r1 * 1.3f - r2 * 8.0f;
  const qzVector3 places[3] = {amber + qzVector3(0.0f, 5.5f, 0.0f), amber, amber - qzVector3(0.0f, 5.5f, 0.0f)};
  qzParticleGroupImpl* halos = qzShared.halos[0];
  for (int i = 0; i < 3; ++i) {
    lampPositions[i] = places[i];
    brightness_[i] = kLampColours[i][3] / 255.0f;
  }
  for (int i = 0; i < 3 && halos; ++i) {
    qzParticle* lamp = halos->Allocate(2);
    lamp->position = places[i];
    lamp->colour = qzColour{kLampColours[i][0] / 255.0f, kLampColours[i][1] / 255.0f, kLampColours[i][2] / 255.0f,
                            kLampColours[i][3] / 255.0f};
    lamp->quads.push_back({0.0f, 0.0f, 1.0f, 1.0f, -10.0f, -10.0f, 20.0f, 20.0f});
    lamp->UpdateRadius();
    lamps[i] = lamp;
  }
  object->AddExtension(this);
}

void qzTLLight::SetRed() {
  // Overwrites the switched-off bit too, unlike SetState, so a group reset switches its lights
  // back on.
  state = qzTLRed;
  if (node) node->stop = 1;
}

void qzTLLight::PlaceDecals(const qzVector3& position, const qzMatrix& matrix) {
  // Half the side of the square, from 150 to 225; both pools share the one random size.
  const float b = (RandomRange(0.0f, 25.0f) + 50.0f) * 3.0f;
  const qzVector3 corners[4] = {{-b, 0.0f, -b}, {-b, 0.0f, b}, {b, 0.0f, -b}, {b, 0.0f, b}};
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (qzDecal* decal : {&redDecal, &greenDecal}) {
    for (int i = 0; i < 4; ++i) {
      decal->corners[i] = position + corners[i].TransformNormal(matrix);
      decal->uv[i][0] = uv[i][0];
      decal->uv[i][1] = uv[i][1];
    }
    decal->colour = qzColour{1.0f, 1.0f, 1.0f, 1.0f};
  }
}

void qzTLLight::SetState(uint32_t bits) {
  state = bits | (state & qzTLSwitchedOff);
  if (!node) return;
  // Green is tested as a bit, red and amber by equality. A switched-off light going amber holds
  // 0x102, which matches neither, so the flag stays as green left it and traffic keeps flowing.
  if (state & qzTLGreen) node->stop = 0;
  else if (state == qzTLRed || state == qzTLAmber) node->stop = 1;
}

void qzTLLight::SetBrightness(int lamp, float value) {
  if (lamps[lamp]) lamps[lamp]->colour.a = value;
  else brightness_[lamp] = value;
}

void qzTLLight::UpdateLamps() {
  // A visual fade: the frame's smoothed time, not the simulation step.
  const float f = g_engine ? g_engine->FrameTime() : 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float b = Brightness(i);
    // Lamp i belongs to state bit 1 << i: red 0x1, amber 0x2, green 0x4.
    SetBrightness(i, (state & (1u << i)) ? std::min(b + 4.0f * f, 1.0f) : std::max(b - f, 0.0f));
  }
  redDecal.colour.a = std::min(Brightness(0) + Brightness(1), 1.0f);
  greenDecal.colour.a = std::min(Brightness(2) + Brightness(1), 1.0f);
}

void qzTLLight::Draw() {
  if (state & qzTLSwitchedOff) return;
  for (qzParticle* lamp : lamps)
    if (lamp) lamp->flags |= 0x02;
  for (qzDecal* decal : {&redDecal, &greenDecal})
    if (decal->colour.a != 0.0f) decal->Queue();
}

qzTLGroup::qzTLGroup() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzTLGroup, &qzTLGroup::Reset>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzTLGroup, &qzTLGroup::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzTLDataMessage.id, (qzForward<qzTLGroup, &qzTLGroup::OnTLData>));
}

int32_t qzTLGroup::Reset(void*) {
  timer = 0.0f;
  currentPhase = 0;
  for (auto& phase : phases)
    for (qzTLLight* light : phase) light->SetRed();
  return 1;
}

int32_t qzTLGroup::Update(void* data) {
  const float dt = static_cast<qzUpdate*>(data)->time;
  const int32_t n = static_cast<int32_t>(phases.size());
  timer += dt;
  // An empty group stops here, before the phase lookup and the remainder by n.
  if (timer >= 5.0f && n > 0) {
    const int32_t c = currentPhase;
    if (timer < 100.0f) {
      for (qzTLLight* light : phases[static_cast<size_t>(c)]) light->SetState(qzTLAmber);
      // Jumps past 100 so that amber is set only once: 5.02 becomes 100.02, and the wait until 101
      // gives about one second of amber.
      timer += 95.0f;
    } else if (timer > 101.0f) {
      const int32_t next = (c + 1) % n;
      // Red goes first: in a group of one phase both loops reach the same lights, which must end
      // up green.
      for (qzTLLight* light : phases[static_cast<size_t>(c)]) light->SetState(qzTLRed);
      for (qzTLLight* light : phases[static_cast<size_t>(next)]) light->SetState(qzTLGreen);
      timer = 0.0f;
      currentPhase = next;
    }
  }
  for (auto& phase : phases)
    for (qzTLLight* light : phase) light->UpdateLamps();
  return 1;
}

int32_t qzTLGroup::OnTLData(void*) {
  // The next update sees at least 5 and turns the phase amber. During amber this starts the amber
  // second again.
  timer = 5.0f;
  return 1;
}

void qzTLGroup::AddLight(int32_t phase, qzTLLight* light) {
  // Keeps a plain pointer only; the owning list is lights, which this call does not fill.
  phases[static_cast<size_t>(phase)].push_back(light);
  light->SetRed();
}
