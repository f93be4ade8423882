#include "script/start_trigger.h"

#include "framework/core/engine.h"
#include "render/video/sprite_batcher.h"
#include "render/video/video.h"
#include "script/serialize.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

// The presentation node whose instances a paused start shows.
constexpr int32_t kScreenImageClassId = HashTypeName("qzScreenImage");
// The pass of the head-up display, in which the start screens darken the view.
constexpr int32_t kDimmingPass = 29;

}  // namespace

qzStartTrigger::qzStartTrigger() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzStartTrigger, int32_t, &qzStartTrigger::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id,
                      (qzForwardRecord<qzStartTrigger, qzRender, &qzStartTrigger::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzStartTrigger, qzSerializeLoad, &qzStartTrigger::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzStartTrigger, qzSerializeSave, &qzStartTrigger::Save>));
}

// Runs whether or not the node is enabled. What the start screens need is
// taken before the targets run, as one of them may remove this node.
void qzStartTrigger::OnTriggerMessage(int32_t* activator) {
  qzGameSession* session = g_gameSession;
  if (session && session->currentGame) session->currentGame->startFlag = playOnce;
  const bool pause = pauseOnStart != 0;
  const std::vector<int32_t> firstNodes = targets;
  qzScene* scene = GetScene();
  FireTargetsAs(*activator, false);
  if (!pause || !session) return;
  session->waitingForKey = true;
  for (int32_t id : firstNodes) {
    qzEntity* target = scene ? scene->FindEntity(id) : nullptr;
    if (target && target->GetTypeId() == kScreenImageClassId) session->waitingEntities.push_back(id);
  }
}

void qzStartTrigger::OnRender(qzRender* render) {
  const float fade = g_gameSession ? g_gameSession->waitFade : 0.0f;
  if (render->pass != kDimmingPass || fade == 0.0f || !g_engine) return;
  qzSpriteBatcher* batcher = g_engine->SpriteBatcher();
  qzVideo* video = g_engine->Video();
  if (!batcher || !video) return;
  // The pass draws in screen pixels, whatever the display mode.
  const qzVector2 screen = RectExtent(video->Viewport());
  batcher->DrawRect(qzRect{0.0f, 0.0f, screen.x, screen.y}, qzColour{0.0f, 0.0f, 0.0f, 0.5f * fade},
                    batcher->AlphaShader());
}

void qzStartTrigger::Save(qzSerializeSave* writer) {
  writer->WriteByte(pauseOnStart);
  writer->WriteByte(allowStart);
  writer->WriteInt(missionName);
  writer->WriteInt(missionDescription);
  writer->WriteString(internalName);
  writer->WriteString(imageName);
  writer->WriteByte(multiplayer);
  writer->WriteInt(static_cast<int32_t>(teams.size()));
  for (const qzStartTeam& team : teams) {
    writer->WriteInt(team.index);
    writer->WriteInt(team.name);
    writer->WriteInt(static_cast<int32_t>(team.names.size()));
    for (const qzWideString& name : team.names) writer->WriteString(name);
  }
  writer->WriteInt(respect);
  writer->WriteInt(money);
  writer->WriteInt(contacts);
  writer->WriteInt(aiMode);
  writer->WriteByte(playOnce);
  for (const qzForcedCar& car : forcedCars) {
    writer->WriteString(car.name);
    writer->WriteInt(car.colour);
  }
  qzTrigger::Save(writer);
}

// Fields came in with content versions; the pause byte (20) is stored before
// the allow-start byte (13) all the same.
void qzStartTrigger::Load(qzSerializeLoad* reader) {
  const int32_t version = reader->ContentVersion();
  if (version >= 20) pauseOnStart = reader->ReadByte();
  if (version >= 13) {
    allowStart = reader->ReadByte();
    missionName = reader->ReadInt();
    missionDescription = reader->ReadInt();
    reader->ReadString(internalName);
    reader->ReadString(imageName);
  }
  if (version >= 18) {
    multiplayer = reader->ReadByte();
    // A team record holds at least its three numbers.
    teams.assign(static_cast<size_t>(reader->ReadCount(12)), qzStartTeam{});
    for (qzStartTeam& team : teams) {
      team.index = reader->ReadInt();
      team.name = reader->ReadInt();
      team.names.assign(static_cast<size_t>(reader->ReadCount(4)), qzWideString());
      for (qzWideString& name : team.names) reader->ReadString(name);
    }
  }
  if (version >= 25) {
    respect = reader->ReadInt();
    money = reader->ReadInt();
    contacts = reader->ReadInt();
  }
  if (version >= 27) aiMode = reader->ReadInt();
  if (version >= 31) playOnce = reader->ReadByte();
  if (version >= 33) {
    for (qzForcedCar& car : forcedCars) {
      reader->ReadString(car.name);
      car.colour = reader->ReadInt();
    }
  }
  if (reader->FullLoad()) qzTrigger::Load(reader);
  else reader->EndAfterThisRecord();
}
