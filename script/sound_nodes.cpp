/*
 * Answers the trigger, update, load and save messages of the nodes that play effects and music and
 * swap the sky. Trigger handlers check enabled, relay the trigger to the clients and then act. A
 * looping effect or a music track is held by the node that created it and sits in a sound group
 * meanwhile, so it must leave the group before the sound system gets it back. A held effect can
 * also pass by message to a destroying node, which then has to release it. Each Save and Load pair
 * must walk its fields in the same order and end with the qzTrigger part.
 */
#include "script/sound_nodes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "engine/maths/random.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/front_end_sounds.h"
#include "frontend/game_sound_group.h"
#include "frontend/option_values.h"
#include "script/messages/orientation_message.h"
#include "script/node_checks.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "vehicles/drivers/player.h"
#include "world/environment/sky_set.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

// The entity's place plus the offset turned by its rotation, when the source
// answers an entity that answers the orientation query.
bool AttachedPlace(qzScene* scene, int32_t source, const qzVector3& offset, qzVector3& out) {
  // The result is written only on success, so a caller can preset a fallback in out. An ID of 0
  // means that nothing answered.
  const int32_t id = LastAnswered(scene, source);
  qzOrientation orientation;
  if (!id || !SendOrientation(scene, id, &orientation, 0)) return false;
  qzMatrix turn;
  turn.SetRotation(orientation.rotation);
  // The offset is turned but not moved by the matrix, then added to the entity's place: an offset
  // of (0, 0, 10) on an unturned entity at (100, 0, 0) gives (100, 0, 10).
  out = orientation.position + offset.TransformNormal(turn);
  return true;
}

}  // namespace

// ------------------------------------------------------------- create sound

qzCreateSound::qzCreateSound() {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id,
                      (qzForwardRecord<qzCreateSound, float, &qzCreateSound::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCreateSound, int32_t, &qzCreateSound::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetTriggerSoundMessage.id,
                      (qzForwardRecord<qzCreateSound, qzGetTriggerSound, &qzCreateSound::OnGetTriggerSound>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzCreateSound, qzSerializeLoad, &qzCreateSound::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzCreateSound, qzSerializeSave, &qzCreateSound::Save>));
}

qzCreateSound::~qzCreateSound() { ReleaseHeld(); }

void qzCreateSound::Release(uint8_t* unused) {
  // The loop goes before the base class releases the node. Should the destructor run afterwards,
  // ReleaseHeld finds held_ null and does nothing.
  ReleaseHeld();
  qzTrigger::Release(unused);
}

void qzCreateSound::ReleaseHeld() {
  if (!held_) return;
  // The instance leaves the group first, so the group is not left with a pointer to a released
  // sound. Clearing held_ at the end makes a repeated call harmless.
  GameSoundGroup.RemoveChild(held_);
  if (qzSoundSystem* sound = qzEngineSound()) sound->ReleaseInstance(held_);
  held_ = nullptr;
}

qzVector3 qzCreateSound::Place() const {
  // Without an answering entity the position is used as a place in the world; with one, the same
  // field is an offset in the entity's own frame.
  qzVector3 place = position;
  AttachedPlace(GetScene(), attachSource, position, place);
  return place;
}

// A looped node triggered again lets its earlier loop go first: kept
// playing, it would have no node left to stop it.
void qzCreateSound::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  // The ID is taken out of the payload up front, so the relay and the targets get the value that
  // arrived, whatever the calls between do.
  const int32_t firing = *activator;
  RelayTriggerToClients(GetId(), firing);
  std::vector<qzWideString> files;
  qzWideString pattern = u"Audio\\";
  pattern += soundName;
  qzSoundSystem* sound = qzEngineSound();
  // An empty list has to be ruled out here, as the draw below divides by the number of files. With
  // 3 matching files a draw of 7 picks index 7 % 3 = 1, the second file.
  if (sound && qzFileSystem::List(files, pattern, true, false) && !files.empty()) {
    const qzVector3 place = Place();
    const qzWideString& file = files[static_cast<size_t>(qzRand()) % files.size()];
    if (looped) {
      ReleaseHeld();
      qzSoundInstance* instance = sound->CreateSound(file, spatial != 0, false, false);
      // Place and range are set before Play, so the loop does not start from the instance's
      // defaults.
      if (spatial) {
        instance->Set3DPosition(place);
        instance->Set3DRange(nearDistance, farDistance);
      }
      GameSoundGroup.AddChild(instance);
      instance->Play(true);
      held_ = instance;
    } else {
      // A one-shot never joins GameSoundGroup, so the volume is read here and handed over at the
      // start. With specialVolume it comes straight from the option and skips the group's present
      // level.
      const float volume = specialVolume ? ::effectsVolume.value : GameSoundGroup.GetVolume();
      if (spatial) sound->PlaySoundAt(file, place, nearDistance, farDistance, volume);
      else sound->PlaySound(file, volume);
    }
  }
  // The targets fire even when no file matched or there is no sound system, so a missing sound
  // does not halt the script.
  FireTargetsAs(firing, false);
}

void qzCreateSound::OnUpdate(float*) {
  // Only an attached loop needs moving. When the entity stops answering, the loop stays at the
  // last place it was given.
  if (!held_ || !attachSource) return;
  qzVector3 place;
  if (AttachedPlace(GetScene(), attachSource, position, place)) held_->Set3DPosition(place);
}

// Ownership moves with the answer: the node leaves the group and forgets the instance without
// releasing it. A second request, such as from a node listed twice among the targets, gets null
// instead of the same pointer again.
void qzCreateSound::OnGetTriggerSound(qzGetTriggerSound* out) {
  out->instance = held_;
  if (held_) GameSoundGroup.RemoveChild(held_);
  held_ = nullptr;
}

void qzCreateSound::Save(qzSerializeSave* writer) {
  writer->WriteObjectRef(attachSource);
  writer->WriteString(soundName);
  writer->WriteByte(spatial);
  writer->WriteVector(position);
  writer->WriteFloat(nearDistance);
  writer->WriteFloat(farDistance);
  writer->WriteByte(looped);
  writer->WriteByte(specialVolume);
  qzTrigger::Save(writer);
}

void qzCreateSound::Load(qzSerializeLoad* reader) {
  reader->ReadObjectRef(attachSource);
  reader->ReadString(soundName);
  spatial = reader->ReadByte();
  position = reader->ReadVector();
  nearDistance = reader->ReadFloat();
  farDistance = reader->ReadFloat();
  looped = reader->ReadByte();
  // Records before content version 21 lack this byte. Reading it from a version 20 record would
  // shift everything after it, so the field keeps its value.
  if (reader->ContentVersion() >= 21) specialVolume = reader->ReadByte();
  qzRecordPlacement placement;
  placement.position = &position;
  CheckRecordPlacement(*reader, kType, placement);
  qzTrigger::Load(reader);
}

// ------------------------------------------------------------ destroy sound

qzDestroySound::qzDestroySound() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzDestroySound, int32_t, &qzDestroySound::OnTriggerMessage>));
}

void qzDestroySound::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  for (int32_t target : std::vector<int32_t>(targets)) {
    // The answer is built anew for each target, so a target that is no create-sound node, or holds
    // no loop, leaves the pointer null and is skipped.
    qzGetTriggerSound answer;
    qzScriptSend(GetScene(), target, qzGetTriggerSoundMessage.id, &answer, static_cast<int32_t>(sizeof answer));
    if (!answer.instance) continue;
    if (qzSoundSystem* sound = qzEngineSound()) sound->ReleaseInstance(answer.instance);
  }
}

// --------------------------------------------------------------- play music

qzPlayMusic::qzPlayMusic() {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForwardRecord<qzPlayMusic, float, &qzPlayMusic::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzPlayMusic, uint8_t, &qzPlayMusic::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzPlayMusic, int32_t, &qzPlayMusic::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzPlayMusic, qzSerializeLoad, &qzPlayMusic::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzPlayMusic, qzSerializeSave, &qzPlayMusic::Save>));
}

qzPlayMusic::~qzPlayMusic() { ReleaseInstance(); }

// Leaves playing_ alone: callers that mean to stop the track clear it themselves, while a restart
// drops the old instance through here first.
void qzPlayMusic::ReleaseInstance() {
  if (!instance_) return;
  MusicGroup.RemoveChild(instance_);
  if (qzSoundSystem* sound = qzEngineSound()) sound->ReleaseInstance(instance_);
  instance_ = nullptr;
}

// With an immediate stop the node stays for a later start; otherwise its
// deletion takes the track with it.
void qzPlayMusic::Release(uint8_t* unused) {
  playing_ = false;
  if (immediateStop) {
    ReleaseInstance();
    return;
  }
  qzTrigger::Release(unused);
}

// Without an immediate stop only playing_ falls, and OnUpdate fades the track out over the
// following steps. The reset works on a disabled node too.
void qzPlayMusic::OnTriggerReset(uint8_t*) {
  playing_ = false;
  if (immediateStop) ReleaseInstance();
}

void qzPlayMusic::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  qzSoundSystem* sound = qzEngineSound();
  // A trigger during playback does not restart the track or change its listener, but the targets
  // below still fire.
  if (!playing_ && sound) {
    // A track still fading out from an earlier start goes first.
    ReleaseInstance();
    instance_ = sound->CreateSound(musicName, false, true, false);
    MusicGroup.AddChild(instance_);
    float still = 0.0f;
    OnUpdate(&still);
    instance_->Play(true);
    listener_ = *activator;
    playing_ = true;
  }
  FireTargets(false);
}

void qzPlayMusic::OnUpdate(float* stepTime) {
  if (!instance_) return;
  if (!playing_) {
    // Each step takes off the volume times the step time, so a track at full volume is gone once
    // the steps add up to 1. With volume 0.8 and steps of 0.1, each step takes 0.08 and the tenth
    // ends it. A track placed in 3D plays at half volume and fades in half that time.
    const float lowered = instance_->GetVolume() - volume * *stepTime;
    if (lowered <= 0.0f) ReleaseInstance();
    else instance_->SetVolume(lowered);
    return;
  }
  qzScene* scene = GetScene();
  const int32_t listener = LastAnswered(scene, listener_);
  qzOrientation orientation;
  const bool placed = listener && SendOrientation(scene, listener, &orientation, 0);
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  qzPlayer* local = game ? game->LocalPlayer() : nullptr;
  // The track plays flat at full volume when the listener has no place, or when it is what the
  // local player occupies. Otherwise it sounds from the listener's place at half volume, so 0.8
  // becomes 0.4. The choice is made again each step, as the player may change vehicles.
  if (!placed || (local && local->OccupiedId() == listener)) {
    instance_->Disable3D();
    instance_->SetVolume(volume);
    return;
  }
  instance_->Enable3D();
  instance_->SetVolume(0.5f * volume);
  instance_->Set3DRange(100.0f, 1000.0f);
  instance_->Set3DPosition(orientation.position);
}

void qzPlayMusic::Save(qzSerializeSave* writer) {
  writer->WriteString(musicName);
  writer->WriteFloat(volume);
  qzTrigger::Save(writer);
}

void qzPlayMusic::Load(qzSerializeLoad* reader) {
  reader->ReadString(musicName);
  volume = reader->ReadFloat();
  // The volume is a share of the music's own, 0 to 1 (the editor's slider
  // shows it in percent): a file's larger, negative or not-a-number volume
  // is brought into that range, NaN to the default.
  if (!(volume >= 0.0f && volume <= 1.0f)) {
    const float read = volume;
    volume = std::isnan(read) ? 1.0f : std::clamp(read, 0.0f, 1.0f);
    const qzWideString file = reader->Stream() ? reader->Stream()->Name() : qzWideString();
    LogWarning(g_logHub, "%s: a qzPlayMusic record holds the volume %g; %g is used", file, read, volume);
  }
  qzTrigger::Load(reader);
}

// ----------------------------------------------------------------- load sky

qzLoadSky::qzLoadSky() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzLoadSky, int32_t, &qzLoadSky::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzLoadSky, qzSerializeLoad, &qzLoadSky::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzLoadSky, qzSerializeSave, &qzLoadSky::Save>));
}

void qzLoadSky::Replace(const qzWideString& folder) {
  qzGameSession* session = g_gameSession;
  if (!session) return;
  // The old set goes before the new one loads its sky model.
  session->World().SetSkySet(nullptr);
  session->World().SetSkySet(new qzSkySet(folder));
  // Only a request is raised here, after the new set is in place; the map is not drawn within this
  // call.
  session->environmentMapRequest = true;
}

void qzLoadSky::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  // A skyName of "dusk" gives the folder "Skies\dusk".
  qzWideString folder = u"Skies\\";
  folder += skyName;
  Replace(folder);
  FireTargets(false);
}

void qzLoadSky::Save(qzSerializeSave* writer) {
  writer->WriteString(skyName);
  qzTrigger::Save(writer);
}

void qzLoadSky::Load(qzSerializeLoad* reader) {
  // Reads in the order Save writes: the name first, then the trigger part.
  reader->ReadString(skyName);
  qzTrigger::Load(reader);
}
