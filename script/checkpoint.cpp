/*
 * Runs a race gate that waits for particular cars. A trigger arms it for the cars the activator
 * answers, which are kept in active_; OnUpdate then measures their distance and, on a pass, takes
 * the car off the list, fires the alternates and targets and gives the local player text and
 * sound. Clients do no measuring: the host tells them of each arming and each pass, and they keep
 * their own active_ for drawing and feedback. lastPassing_ holds a car only while its pass is
 * being handled, so that fired nodes can ask which car it was.
 */
#include <algorithm>
#include <cmath>

#include "framework/core/engine.h"
#include "frontend/option_values.h"
#include "multiplayer/net/net_host_node.h"
#include "render/models/mesh.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "script/messages/orientation_message.h"
#include "script/node_checks.h"
#include "script/race_nodes.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kPassText = 60050;
constexpr int32_t kMessagePass = 31;
constexpr int32_t kHudFont45 = 9;

}  // namespace

// Returns 0 when there is no session, game or local player, so callers have to treat 0 as no car
// and not compare it blindly with another ID.
int32_t LocalCarId() {
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  qzPlayer* player = game ? game->LocalPlayer() : nullptr;
  return player ? player->carId : 0;
}

// Made for a t that runs down from 1 to 0. It fades in quickly, from 0 at t = 1 through 0.5 at
// 0.95 to 1 at 0.9, stays full down to 0.75, then fades out slowly, with 0.5 at 0.375. The clamp
// covers t outside that range: 1.1 would give -1 and becomes 0.
float RaceMessageAlpha(float t) {
  float alpha = t * 1.3333334f;
  if (t > 0.9f) alpha = 1.0f - (t - 0.9f) * 10.0f;
  else if (t >= 0.75f) alpha = 1.0f;
  return std::clamp(alpha, 0.0f, 1.0f);
}

qzCheckpoint::qzCheckpoint() {
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id,
                      (qzForwardRecord<qzCheckpoint, std::vector<int32_t>, &qzCheckpoint::OnGetTriggerTarget>));
  QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id,
                      (qzForwardRecord<qzCheckpoint, qzOrientation, &qzCheckpoint::OnOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerDelCheckpointMessage.id,
                      (qzForwardRecord<qzCheckpoint, int32_t, &qzCheckpoint::OnTriggerDelCheckpoint>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerAddCheckpointMessage.id,
                      (qzForwardRecord<qzCheckpoint, int32_t, &qzCheckpoint::OnTriggerAddCheckpoint>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCheckpoint, int32_t, &qzCheckpoint::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerAlternateMessageMessage.id,
                      (qzForwardRecord<qzCheckpoint, int32_t, &qzCheckpoint::OnTriggerAlternateMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForwardRecord<qzCheckpoint, float, &qzCheckpoint::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerRenderMessage.id,
                      (qzForwardRecord<qzCheckpoint, qzTriggerRender, &qzCheckpoint::OnTriggerRender>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id,
                      (qzForwardRecord<qzCheckpoint, qzRender, &qzCheckpoint::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzCheckpoint, qzSerializeLoad, &qzCheckpoint::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzCheckpoint, qzSerializeSave, &qzCheckpoint::Save>));
}

qzCheckpoint::~qzCheckpoint() { delete hud_; }

void qzCheckpoint::Release(uint8_t* unused) {
  model_.reset();
  delete hud_;
  // hud_ is an owned bare pointer that the destructor deletes as well, so it must be null after
  // this; deleting null does nothing.
  hud_ = nullptr;
  qzTrigger::Release(unused);
}

void qzCheckpoint::MakeModel() {
  model_ = std::make_unique<qzMesh>(modelName, u"");
  if (g_gameSession) model_->SetParent(&g_gameSession->ObjectParams());
}

void qzCheckpoint::MakeResources() {
  // Each part is made only if missing, so repeated calls are cheap. Without video hud_ stays null
  // and the next call tries again.
  if (!model_) MakeModel();
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (!hud_ && video) hud_ = video->LoadTexture(hudName);
}

float qzCheckpoint::PassRadius() const {
  if (!model_) return 0.0f;
  const qzVector3& half = model_->Bounds().halfExtents;
  // A model without nodes has negative extents: a gate nobody can see is
  // passed by no one, rather than by every car in the city.
  if (!(half.x >= 0.0f && half.z >= 0.0f)) return 0.0f;
  // Twice the half diagonal of the model's footprint; its height plays no part. Half extents of 3
  // and 4 give a diagonal of 5 and so a radius of 10.
  return 2.0f * std::sqrt(half.x * half.x + half.z * half.z);
}

void qzCheckpoint::OnGetTriggerTarget(std::vector<int32_t>* out) {
  // Outside a pass nothing is added, so a node that asks later gets an empty answer.
  if (lastPassing_ != 0) out->push_back(lastPassing_);
}

void qzCheckpoint::OnOrientation(qzOrientation* out) {
  out->position = position;
  out->rotation = rotation;
}

void qzCheckpoint::Activate(int32_t car) {
  // Runs on the host and on the clients alike, and tells the car itself which gate awaits it and
  // with what time.
  active_.push_back(car);
  qzCheckpointAdd add{GetId(), time};
  qzScriptSend(GetScene(), car, qzAddCheckpointMessage.id, &add, static_cast<int32_t>(sizeof add));
}

void qzCheckpoint::SendDel(int32_t car) {
  int32_t id = GetId();
  qzScriptSend(GetScene(), car, qzDelCheckpointMessage.id, &id, 4);
}

void qzCheckpoint::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  // The model is needed on the host too, not just for drawing: PassRadius takes the gate's size
  // from it and returns 0 without one.
  MakeResources();
  std::vector<int32_t> cars;
  // The activator may answer several cars, and each is armed separately. The targets are not fired
  // here; that waits until a car passes.
  GetTriggerTargets(GetScene(), *activator, &cars, 0);
  for (int32_t car : cars) {
    if (qzNetHostNode* host = Host())
      host->SendReliable(GetId(), qzTriggerAddCheckpointMessage.id, &car, kCheckpointCarSize, 0);
    Activate(car);
  }
}

void qzCheckpoint::OnTriggerAlternateMessage(int32_t* activator) {
  if (!enabled) return;
  std::vector<int32_t> cars;
  GetTriggerTargets(GetScene(), *activator, &cars, 0);
  for (int32_t car : cars) {
    // Calls the gate off for the car: no targets, text or sound. The car is told even if it was
    // not on the list.
    SendDel(car);
    auto at = std::find(active_.begin(), active_.end(), car);
    if (at != active_.end()) active_.erase(at);
  }
}

void qzCheckpoint::OnTriggerAddCheckpoint(int32_t* car) {
  // The enabled flag is not looked at, because the host's OnTriggerMessage did so before sending.
  Activate(*car);
  MakeResources();
}

void qzCheckpoint::OnTriggerDelCheckpoint(int32_t* car) {
  const int32_t passing = *car;
  // Removes every entry the car has, and does nothing if it has none. The search starts afresh
  // each time because erase invalidates the iterator.
  for (auto at = std::find(active_.begin(), active_.end(), passing); at != active_.end();
       at = std::find(active_.begin(), active_.end(), passing)) {
    lastPassing_ = passing;
    active_.erase(at);
    SendDel(passing);
    Feedback(passing);
    lastPassing_ = 0;
  }
}

// A target fired by this pass may have taken the feedback over by clearing
// the flag; it is set again for the next pass.
void qzCheckpoint::Feedback(int32_t car) {
  // Zero is ruled out because LocalCarId also returns 0 when there is no player, and the two would
  // match. Any other car's pass ends in the else branch and sets the flag as well.
  if (passFeedback && car != 0 && car == LocalCarId()) {
    messageTimer = 1.0f;
    if (qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr)
      sound->PlaySound(soundName, ::effectsVolume.value);
  } else {
    passFeedback = 1;
  }
}

void qzCheckpoint::OnUpdate(float* stepTime) {
  // Runs the text from 1 down to 0 over a total step time of 3. It stands before the early return
  // so that clients, and gates with no car left, still finish their message.
  if (messageTimer > 0.0f) messageTimer -= *stepTime * 0.33333334f;
  // A machine with both scenes counts as the host and does measure.
  const bool client = g_gameSession && g_gameSession->clientScene && !g_gameSession->hostScene;
  if (active_.empty() || client) return;
  const float radius = PassRadius();
  qzScene* scene = GetScene();
  for (size_t i = 0; i < active_.size(); ++i) {
    const int32_t car = active_[i];
    qzOrientation where;
    // A car that gives no orientation is passed over but stays armed.
    if (!SendOrientation(scene, car, &where, 0)) continue;
    const qzVector3 d = where.position - position;
    // Squares are compared, which saves the root. With a radius of 10, an offset of (6, 0, 8)
    // gives 100 against 100 and counts as a pass; height differences count towards the distance.
    if (d.x * d.x + d.y * d.y + d.z * d.z > radius * radius) continue;
    lastPassing_ = car;
    // The entry goes before anything is fired, so a target that arms the same car again adds a new
    // entry which this pass does not remove.
    active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
    SendDel(car);
    FireListAlternate(alternates, false);
    FireTargets(false);
    // Comes after the targets, since one of them may clear passFeedback to replace the usual text
    // and sound.
    Feedback(car);
    // Must be sent before lastPassing_ is reset, because the payload is read from it.
    if (qzNetHostNode* host = Host())
      host->SendReliable(GetId(), qzTriggerDelCheckpointMessage.id, &lastPassing_, kCheckpointCarSize, 0);
    lastPassing_ = 0;
    // The fired nodes may have changed active_, so the index can no longer be relied on. Other
    // cars within reach are handled in later updates, one per call.
    return;
  }
}

void qzCheckpoint::OnTriggerRender(qzTriggerRender* render) {
  // The preview can be drawn before any trigger has called MakeResources, so the model is made on
  // demand.
  if (!model_) MakeModel();
  qzMatrix world;
  world.FromQuaternionTranslation(rotation, position);
  model_->Render(world, render->pass, 0);
}

void qzCheckpoint::OnRender(qzRender* render) {
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  // Drawn before the check for an empty list: the pass that started the timer has already removed
  // the car, often the last one.
  if (render->pass == kMessagePass && messageTimer > 0.0f && batcher) {
    if (qzFont* font = qzGameFont(kHudFont45)) {
      const qzWideString text = EngineLanguageText(kPassText);
      batcher->SetVirtualResolution(800.0f, 600.0f);
      // The offset is from the screen centre in 800 by 600 units. Text 200 wide and 40 high starts
      // at x = -100, y = -160.
      batcher->DrawTextAligned(text, font, qzVector2{-font->Measure(text) * 0.5f, -font->Height() - 120.0f},
                               kFromCentre, qzColour{1.0f, 1.0f, 1.0f, RaceMessageAlpha(messageTimer)},
                               batcher->AlphaShader(), true);
      batcher->ResetVirtualResolution();
    }
  }
  if (active_.empty()) return;
  // With alwaysVisible the gate shows as long as it waits for any car; otherwise only while it
  // waits for the local player's.
  if (!alwaysVisible) {
    const int32_t local = LocalCarId();
    if (local == 0 || std::find(active_.begin(), active_.end(), local) == active_.end()) return;
  }
  if (model_ && (model_->SelectStyle(render->style) & render->passBit)) {
    qzMatrix world;
    world.FromQuaternionTranslation(rotation, position);
    model_->Render(world, render->pass, render->style);
  }
  if (render->pass == kMinimapPass && hud_ && batcher) {
    qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
    // The game's map shader is preferred for the icon; the plain alpha shader serves when there is
    // no game or it has none.
    qzShaderInstance* shader = game && game->mapShader ? game->mapShader : batcher->AlphaShader();
    qzVector2 at;
    MinimapScreenPosition(at, position);
    batcher->SetVirtualResolution(800.0f, 600.0f);
    batcher->DrawSpriteAligned(hud_, hud_->GetFullRect(), kCentred, at, kFromTopLeft, qzColour{1.0f, 1.0f, 1.0f, 1.0f},
                               shader);
    batcher->ResetVirtualResolution();
  }
}

void qzCheckpoint::Save(qzSerializeSave* writer) {
  writer->WriteVector(position);
  writer->WriteQuaternion(rotation);
  writer->WriteString(modelName);
  writer->WriteString(soundName);
  writer->WriteString(hudName);
  writer->WriteByte(alwaysVisible);
  writer->WriteByte(hidden);
  writer->WriteByte(silent);
  writer->WriteFloat(time);
  writer->WriteObjectRefList(alternates);
  qzTrigger::Save(writer);
}

void qzCheckpoint::Load(qzSerializeLoad* reader) {
  position = reader->ReadVector();
  rotation = reader->ReadQuaternion();
  qzRecordPlacement placement;
  placement.position = &position;
  placement.rotation = &rotation;
  CheckRecordPlacement(*reader, kType, placement);
  reader->ReadString(modelName);
  reader->ReadString(soundName);
  reader->ReadString(hudName);
  alwaysVisible = reader->ReadByte();
  hidden = reader->ReadByte();
  silent = reader->ReadByte();
  // Older content holds neither field. Both are set outright in the else branch, so nothing from
  // an earlier load of the same node remains.
  if (reader->ContentVersion() >= 23) {
    time = reader->ReadFloat();
    CheckRecordNumber(*reader, kType, "time", time, 20.0f);
    reader->ReadObjectRefList(alternates);
  } else {
    time = 20.0f;
    alternates.clear();
  }
  qzTrigger::Load(reader);
}
