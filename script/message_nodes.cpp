/*
 * Runs four on-screen script nodes, driven by messages whose handlers the constructors register. A
 * trigger message is dropped while the node is disabled; otherwise it is relayed to the clients
 * first and then acted on locally. The text message does its work at once, while the bars and the
 * HUD link only set a flag that their render handlers read until a reset clears it. The screen
 * image instead runs on a clock: its trigger sets the elapsed time to 0, updates advance it, and
 * opacity, effects volume and the firing of the targets all follow from that time.
 */
#include "script/message_nodes.h"

#include "effects/messages/entity_messages.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "frontend/option_values.h"
#include "render/shaders/shader_instance.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "script/node_checks.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

// With the text's 15-unit margin on both sides this makes up the 800 units of the virtual screen:
// 15 + 770 + 15.
constexpr float kLineWidth = 770.0f;
// The game's fonts by number: the message font, and the HUD's 19-point one.
constexpr int32_t kMessageFont = 1;
constexpr int32_t kHudFont19 = 8;

// Four floats in the order r, g, b, a. ReadColour must take them in the same order, or the
// channels change places.
void WriteColour(qzSerializeSave* writer, const qzColour& c) {
  for (float f : {c.r, c.g, c.b, c.a}) writer->WriteFloat(f);
}

qzColour ReadColour(qzSerializeLoad* reader) {
  qzColour c;
  c.r = reader->ReadFloat();
  c.g = reader->ReadFloat();
  c.b = reader->ReadFloat();
  c.a = reader->ReadFloat();
  return c;
}

// The texture of the name, or none for no name; the caller owns it.
qzTexture* LoadImage(const qzWideString& name) {
  qzVideo* video = qzEngineVideo();
  return video && !name.empty() ? video->LoadTexture(name) : nullptr;
}

// x modulo n as the editor lists it; a negative value stays out of range.
int32_t Wrapped(int32_t x, int32_t n) { return x % n; }

}  // namespace

// ------------------------------------------------------------- text message

qzCreateTextMessage::qzCreateTextMessage() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCreateTextMessage, int32_t, &qzCreateTextMessage::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzCreateTextMessage, qzSerializeLoad, &qzCreateTextMessage::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzCreateTextMessage, qzSerializeSave, &qzCreateTextMessage::Save>));
}

// The activator is copied first, so the relay and the targets get the same one whatever the calls
// between do. The targets fire even when there is no current game to show the text.
void qzCreateTextMessage::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  const int32_t firing = *activator;
  RelayTriggerToClients(GetId(), firing);
  if (qzGame* game = CurrentGame()) game->ShowTextMessage(0, key);
  FireTargetsAs(firing, false);
}

void qzCreateTextMessage::Save(qzSerializeSave* writer) {
  writer->WriteString(iconName);
  writer->WriteInt(key);
  writer->WriteByte(absolute);
  qzTrigger::Save(writer);
}

// Mirrors Save field by field. The icon name is read although the game shows none, because the key
// comes after it in the stream.
void qzCreateTextMessage::Load(qzSerializeLoad* reader) {
  reader->ReadString(iconName);
  key = reader->ReadInt();
  absolute = reader->ReadByte();
  qzTrigger::Load(reader);
}

// ------------------------------------------------------------ cut-scene bars

qzCutSceneBars::qzCutSceneBars() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzCutSceneBars, uint8_t, &qzCutSceneBars::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzCutSceneBars, int32_t, &qzCutSceneBars::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id,
                      (qzForwardRecord<qzCutSceneBars, qzRender, &qzCutSceneBars::OnRender>));
}

void qzCutSceneBars::OnTriggerReset(uint8_t*) { showing = 0; }

// The bars stay until a reset, but the targets fire at once and do not wait for that.
void qzCutSceneBars::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  showing = 1;
  FireTargets(false);
}

// Breaks greedily. If five characters fit, "AB CD EF" first ends at 2, then at 5; the end at 8 is
// too wide, so "AB CD" is stored and the next line starts at 6 with "EF". Empty text gives no
// lines.
std::vector<qzWideString> qzCutSceneBars::BreakLines(const qzWideString& text, qzFont& font, float width) {
  std::vector<qzWideString> lines;
  const int32_t size = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < size) {
    // The longest run of whole words that fits; the first word always.
    int32_t end = -1;
    // Runs up to and including size, so that the end of the text closes the last word as a blank
    // would.
    for (int32_t at = start; at <= size; ++at) {
      if (at < size && text[static_cast<size_t>(at)] != u' ') continue;
      // The first word is taken unmeasured. This guarantees that end is set and the outer loop
      // moves on, even when a single word is wider than the line.
      if (end >= 0 && font.MeasureRange(text, qzRange{start, at - start}) > width) break;
      end = at;
    }
    lines.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    // Steps over the blank at the break, so it does not open the next line. After the last line,
    // start is size + 1 and the loop ends.
    start = end + 1;
  }
  return lines;
}

// All early exits come before the virtual resolution is set, so it is reset on each path that set
// it. In its 800 x 600 units the bars cover y 0 to 100 and 500 to 600.
void qzCutSceneBars::OnRender(qzRender* render) {
  qzSpriteBatcher* batcher = qzEngineBatcher();
  if (render->pass != kOverlayPass || !showing || !batcher) return;
  const qzColour black{0.0f, 0.0f, 0.0f, 1.0f};
  batcher->SetVirtualResolution(800.0f, 600.0f);
  batcher->DrawRect(qzRect{0.0f, 0.0f, 800.0f, 100.0f}, black, batcher->SolidShader());
  batcher->DrawRect(qzRect{0.0f, 500.0f, 800.0f, 600.0f}, black, batcher->SolidShader());
  qzGame* game = CurrentGame();
  qzFont* font = qzGameFont(kMessageFont);
  if (game && font && !game->messages.empty()) {
    // Only the front message is shown. It is broken again on each render, so a new front message
    // appears without any notice to this node. Lines are 32 units apart: the first at y 533.333,
    // the second at 565.333.
    const std::vector<qzWideString> lines = BreakLines(game->messages.front().text, *font, kLineWidth);
    for (size_t i = 0; i < lines.size(); ++i)
      batcher->DrawTextAligned(lines[i], font, qzVector2{15.0f, 533.333f + 32.0f * static_cast<float>(i)}, 9,
                               qzColour::White, batcher->AlphaShader(), true);
  }
  batcher->ResetVirtualResolution();
}

// ------------------------------------------------------------- screen image

qzScreenImage::qzScreenImage() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzScreenImage, uint8_t, &qzScreenImage::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzScreenImage, int32_t, &qzScreenImage::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id,
                      (qzForwardRecord<qzScreenImage, float, &qzScreenImage::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id,
                      (qzForwardRecord<qzScreenImage, qzRender, &qzScreenImage::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzScreenImage, qzSerializeLoad, &qzScreenImage::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzScreenImage, qzSerializeSave, &qzScreenImage::Save>));
}

qzScreenImage::~qzScreenImage() {
  GiveBackEffects();
  ReleaseImage();
}

// Told to go, it ends now: its deletion may wait, and updates until then
// would lower the effects again.
void qzScreenImage::Release(uint8_t* unused) {
  GiveBackEffects();
  // The same sum that OnUpdate compares with, so its next call takes the finished branch: the time
  // stands still and the targets do not fire.
  elapsed_ = fadeIn + wait + fadeOut;
  qzTrigger::Release(unused);
}

// The effects follow the image only while it shows. While a menu runs over
// the game the front end holds them muted, and what brings the game back
// sets them again.
void qzScreenImage::GiveBackEffects() {
  if (!loweredEffects_) return;
  // Cleared before the test for a menu, so the volume is given back at most once per lowering and
  // a later call cannot overwrite what was set since.
  loweredEffects_ = false;
  const MLP* running = g_engine ? g_engine->CurrentMLP() : nullptr;
  if (running && running != g_gameSession) return;
  GameSoundGroup.SetVolume(::effectsVolume.value);
}

// The pointers are nulled because this runs again on each update after the end and before each new
// load; deleting null does nothing.
void qzScreenImage::ReleaseImage() {
  delete shader_;
  shader_ = nullptr;
  delete texture_;
  texture_ = nullptr;
}

// With the default times, 0.25 s gives 0.25 / 0.5 = 0.5, the wait gives 1, and 10000.75 s gives 1
// - 0.25 / 0.5 = 0.5. A phase of length 0 fails its own test at times from 0 on, so nothing is
// divided by zero.
float qzScreenImage::Opacity() const {
  const float t = elapsed_;
  if (t < fadeIn) return t / fadeIn;
  if (t - fadeIn < wait) return 1.0f;
  if (t - fadeIn - wait < fadeOut) return 1.0f - (t - fadeIn - wait) / fadeOut;
  return -1.0f;
}

// A trigger while showing starts again with what it loads now.
void qzScreenImage::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  // The earlier image goes first, since the loads below overwrite both pointers. The targets are
  // not fired here but by OnUpdate, when the fade-out starts.
  ReleaseImage();
  texture_ = LoadImage(imageName);
  if (qzVideo* video = qzEngineVideo()) {
    shader_ = video->LoadShader(shaderName);
    if (shader_ && qzEngineBatcher()) shader_->SetParameterSource(qzEngineBatcher());
  }
  elapsed_ = 0.0f;
}

// Only forward: a reset during the fade-out lets it run on rather than
// start it, and fire the targets, a second time.
void qzScreenImage::OnTriggerReset(uint8_t*) {
  // Stops just short of the fade-out, because OnUpdate fires the targets only when a step crosses
  // fadeIn + wait. Landing on that sum would skip the firing.
  const float fadeOutStart = fadeIn + wait - 0.001f;
  if (Opacity() >= 0.0f && elapsed_ < fadeOutStart) elapsed_ = fadeOutStart;
}

void qzScreenImage::OnUpdate(float* stepTime) {
  const float end = fadeIn + wait;
  // Written as a negated "less than" so that a time that is not a number also counts as finished.
  if (!(elapsed_ < end + fadeOut)) {
    GiveBackEffects();
    ReleaseImage();
    return;
  }
  if (elapsed_ < end) {
    elapsed_ += *stepTime;
    // Passed once per run: with an end of 2.5, a step from 2.49 to 2.51 fires, and later updates
    // take the other branch.
    if (elapsed_ >= end) FireTargets(false);
  } else {
    elapsed_ += *stepTime;
  }
  // Worked out after the step and the firing, so the volume matches the time as it now stands. At
  // opacity 0.25 and an effects option of 0.8 the volume is 0.75 * 0.8 = 0.6.
  const float opacity = Opacity();
  if (linkEffectsVolume && opacity >= 0.0f) {
    GameSoundGroup.SetVolume((1.0f - opacity) * ::effectsVolume.value);
    loweredEffects_ = true;
  } else {
    GiveBackEffects();
  }
}

void qzScreenImage::OnRender(qzRender* render) {
  qzSpriteBatcher* batcher = qzEngineBatcher();
  qzVideo* video = qzEngineVideo();
  const float opacity = Opacity();
  if (render->pass != kScreenImagePass || opacity < 0.0f || !batcher || !video) return;
  // The fade is applied to a copy; scaling the field itself would build up from frame to frame and
  // reach Save.
  qzColour drawn = colour;
  drawn.a *= opacity;
  const float width = static_cast<float>(video->ViewportWidth());
  const float height = static_cast<float>(video->ViewportHeight());
  // Reached with no image name and also when no texture could be had: the colour then fills the
  // viewport.
  if (!texture_) {
    batcher->DrawRectAligned(qzRect{0.0f, 0.0f, width, height}, 9, drawn, shader_);
    return;
  }
  // Its own pixel size on an 800 x 600 screen, scaled with the viewport.
  const qzVector2 size = texture_->GetSize();
  // 0.00125 is 1 / 800. A 400 x 300 texture on a 1600 x 1200 viewport is drawn 800 x 600. Width
  // and height scale separately, so another screen shape stretches the image.
  batcher->DrawSpriteStretched(texture_, texture_->GetFullRect(),
                               qzRect{0.0f, 0.0f, size.x * width * 0.00125f, size.y * height / 600.0f}, drawn, shader_);
}

void qzScreenImage::Save(qzSerializeSave* writer) {
  writer->WriteFloat(fadeIn);
  writer->WriteFloat(wait);
  writer->WriteFloat(fadeOut);
  WriteColour(writer, colour);
  writer->WriteString(imageName);
  writer->WriteString(shaderName);
  writer->WriteInt(unused[0]);
  writer->WriteInt(unused[1]);
  writer->WriteInt(unusedSize[0]);
  writer->WriteInt(unusedSize[1]);
  writer->WriteByte(linkEffectsVolume);
  qzTrigger::Save(writer);
}

void qzScreenImage::Load(qzSerializeLoad* reader) {
  const int32_t version = reader->ContentVersion();
  fadeIn = reader->ReadFloat();
  wait = reader->ReadFloat();
  fadeOut = reader->ReadFloat();
  colour = ReadColour(reader);
  reader->ReadString(imageName);
  reader->ReadString(shaderName);
  // Version 1 content has no such four numbers, and reading them would shift all that follows.
  // Likewise the volume link below is present only from version 14. Absent fields keep the values
  // they had.
  if (version != 1) {
    unused[0] = reader->ReadInt();
    unused[1] = reader->ReadInt();
    unusedSize[0] = reader->ReadInt();
    unusedSize[1] = reader->ReadInt();
  }
  if (version >= 14) linkEffectsVolume = reader->ReadByte();
  // Loaded finished: nothing shows until a trigger.
  elapsed_ = fadeIn + wait + fadeOut;
  qzTrigger::Load(reader);
}

// ----------------------------------------------------------------- HUD link

qzHUDLink::qzHUDLink() {
  QZ_REGISTER_HANDLER(s_messages, qzTriggerResetMessage.id,
                      (qzForwardRecord<qzHUDLink, uint8_t, &qzHUDLink::OnTriggerReset>));
  QZ_REGISTER_HANDLER(s_messages, qzTriggerMessageMessage.id,
                      (qzForwardRecord<qzHUDLink, int32_t, &qzHUDLink::OnTriggerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForwardRecord<qzHUDLink, qzRender, &qzHUDLink::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeLoadMessage.id,
                      (qzForwardRecord<qzHUDLink, qzSerializeLoad, &qzHUDLink::Load>));
  QZ_REGISTER_HANDLER(s_messages, qzSerializeSaveMessage.id,
                      (qzForwardRecord<qzHUDLink, qzSerializeSave, &qzHUDLink::Save>));
}

qzHUDLink::~qzHUDLink() { delete texture_; }

// Only hides the node; the texture and the linked list stay.
void qzHUDLink::OnTriggerReset(uint8_t*) { showing = 0; }

// The texture is taken again on every trigger, the earlier one let go.
void qzHUDLink::OnTriggerMessage(int32_t* activator) {
  if (!enabled) return;
  RelayTriggerToClients(GetId(), *activator);
  showing = 1;
  delete texture_;
  texture_ = LoadImage(imageName);
  // Without sources, each trigger adds its activator to those already shown. The addition goes to
  // linked, not sources, so Save never writes it.
  if (sources.empty()) linked.push_back(*activator);
  FireTargets(false);
}

void qzHUDLink::OnRender(qzRender* render) {
  if (render->pass != kOverlayPass || !showing || !qzEngineBatcher()) return;
  qzEngineBatcher()->SetVirtualResolution(800.0f, 600.0f);
  if (kind == kSpace1 || kind == kSpace2) DrawTexts();
  else if (kind == kMap) DrawIcons();
  qzEngineBatcher()->ResetVirtualResolution();
}

void qzHUDLink::DrawTexts() {
  qzSpriteBatcher* batcher = qzEngineBatcher();
  qzFont* font = qzGameFont(kHudFont19);
  if (!font) return;
  const float y = kind == kSpace1 ? 10.0f : 60.0f;
  // Walks a copy, since the message sent may run a handler that changes linked during the loop. A
  // node that does not answer is passed over.
  for (int32_t id : std::vector<int32_t>(linked)) {
    qzTriggerText text;
    text.mode = textMode;
    if (!qzScriptSend(GetScene(), id, qzTriggerTextMessage.id, &text, static_cast<int32_t>(sizeof text))) continue;
    const float width = font->Measure(text.text);
    // Taking off the measured width lines up the right ends whatever the length: a text 90 wide
    // starts at -100 and ends at -10.
    batcher->DrawTextAligned(text.text, font, qzVector2{-width - 10.0f, y}, 33, qzColour::White, batcher->AlphaShader(),
                             true);
  }
}

// An entity shows while it answers as a living target.
void qzHUDLink::DrawIcons() {
  qzSpriteBatcher* batcher = qzEngineBatcher();
  qzGame* game = CurrentGame();
  if (!texture_) return;
  qzShaderInstance* shader = game && game->mapShader ? game->mapShader : batcher->AlphaShader();
  qzScene* scene = GetScene();
  // Each linked ID is first resolved to the entities it stands for, in a fresh list. An entity
  // reached through two IDs is therefore drawn twice.
  for (int32_t id : std::vector<int32_t>(linked)) {
    std::vector<int32_t> answer;
    GetTriggerTargets(scene, id, &answer, 0);
    for (int32_t entity : answer) {
      qzTargetMessage target;
      qzScriptSend(scene, entity, qzTargetMessageMessage.id, &target, static_cast<int32_t>(sizeof target));
      if (target.health == 0.0f) continue;
      qzVector2 at;
      MinimapScreenPosition(at, target.position);
      batcher->DrawSpriteAligned(texture_, texture_->GetFullRect(), 18, at, 9, colour, shader);
    }
  }
}

void qzHUDLink::Save(qzSerializeSave* writer) {
  writer->WriteString(imageName);
  WriteColour(writer, colour);
  writer->WriteInt(kind);
  writer->WriteInt(textMode);
  writer->WriteObjectRefList(sources);
  qzTrigger::Save(writer);
}

void qzHUDLink::Load(qzSerializeLoad* reader) {
  reader->ReadString(imageName);
  colour = ReadColour(reader);
  // Brings large values into range: 7 becomes 2, the map. The sign is kept, so -1 stays -1,
  // matches no kind in OnRender and draws nothing.
  kind = Wrapped(reader->ReadInt(), 5);
  textMode = Wrapped(reader->ReadInt(), 3);
  reader->ReadObjectRefList(sources);
  linked = sources;
  qzTrigger::Load(reader);
}
