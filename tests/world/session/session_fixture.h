// A game session over the GUI test engine: the built game folder's language
// table, fonts, models, textures, sample car and shaders in the test's game folder, the
// settings' defaults, and entities that note the frame messages they get.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/command_line.h"
#include "engine/files/file_system.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"
#include "frontend/load_screen.h"
#include "frontend/option_values.h"
#include "frontend/settings.h"
#include "multiplayer/net/net_records.h"
#include "render/video/qzt_decoder.h"
#include "sys/net_fake_sockets.h"
#include "tests/engine/gui/gui_fixture.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/world_scene.h"

// Copies a folder of the built game folder, with its subfolders, into a game
// folder at root.
inline void CopyGameFolder(const std::string& folder, const std::string& root) {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  const std::filesystem::path from = std::filesystem::path(game) / folder;
  const std::filesystem::path to = std::filesystem::path(root) / folder;
  std::filesystem::create_directories(to);
  std::filesystem::copy(from, to,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// Notes every frame message it receives, with the step or pass it carried.
class NotingEntity : public qzEntity {
  QZ_DECLARE_TYPE(NotingEntity)
  QZ_DECLARE_DISPATCH(NotingEntity, qzEntity)

 public:
  explicit NotingEntity(std::vector<std::string>* log = nullptr, std::string name = "e")
      : log_(log), name_(std::move(name)) {
    QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (&qzForward<NotingEntity, &NotingEntity::OnUpdate>));
    QZ_REGISTER_HANDLER(s_messages, qzFinalUpdateMessage.id, (&qzForward<NotingEntity, &NotingEntity::OnFinalUpdate>));
    QZ_REGISTER_HANDLER(s_messages, qzUserInputMessage.id, (&qzForward<NotingEntity, &NotingEntity::OnUserInput>));
    QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (&qzForward<NotingEntity, &NotingEntity::OnRender>));
  }
  int32_t OnUpdate(void* data) {
    updates.push_back(static_cast<qzUpdate*>(data)->time);
    Note("update");
    if (destroyOnUpdate) Destroy();
    return 1;
  }
  int32_t OnFinalUpdate(void* data) {
    finalUpdates.push_back(static_cast<qzFinalUpdate*>(data)->time);
    Note("final");
    return 1;
  }
  int32_t OnUserInput(void* data) {
    inputs.push_back(static_cast<qzUserInput*>(data)->lastStep);
    Note("input");
    return 1;
  }
  int32_t OnRender(void* data) {
    const auto* render = static_cast<qzRender*>(data);
    passes.push_back(render->pass);
    passBits.push_back(render->passBit);
    if (onRender) onRender(*render);
    return 1;
  }

  std::vector<float> updates, finalUpdates, inputs;
  std::vector<int32_t> passes;
  std::vector<uint32_t> passBits;
  std::function<void(const qzRender&)> onRender;
  bool destroyOnUpdate = false;

 private:
  void Note(const char* what) {
    if (log_) log_->push_back(name_ + " " + what);
  }
  std::vector<std::string>* log_;
  std::string name_;
};

// A network scene's listener: notes the messages it hears, in order.
class HeardEntity : public qzEntity {
  QZ_DECLARE_TYPE(HeardEntity)

 public:
  int32_t HandleMessage(int32_t id, void*, int32_t, int32_t) override {
    if (id != qzSceneAddMessage.id && id != qzSceneDelMessage.id) heard.push_back(id);
    return 1;
  }
  std::vector<int32_t> heard;
};

// A 4-byte frame as a peer sends it: target, message, length, the value.
inline std::vector<uint8_t> NetFrame(int32_t target, int32_t messageId, int32_t value) {
  std::vector<uint8_t> frame(16);
  WriteWireInt(&frame[0], target);
  WriteWireInt(&frame[4], messageId);
  WriteWireInt(&frame[8], 16);
  WriteWireInt(&frame[12], value);
  return frame;
}

// The session built as the front end builds it, on the recording device,
// with scripted sockets in place of the system's (connections a test gives
// the session go with it, before the sockets do).
template <class Base>
class SessionTestOn : public Base {
 protected:
  void SetUp() override {
    sysSetNet(&fake);
    // The language table is there before the engine looks for it.
    for (const char* folder : {"Misc", "Fonts", "Models", "Textures", "Vehicles"})
      CopyGameFolder(folder, this->dir_.Path());
    Base::SetUp();
    CopyGameFolder("Shaders", this->dir_.Path());
    qzFileSystem::AddFontFile(u"Fonts\\HUD Font.TTF");
    RegisterTextureDecoders();  // the program's video does this when it is made
    g_settings = qzSettings();
    motionBlur.value = 1;
    effectsVolume.value = 0.6f;
    qzSetStepAccumulator(0.0f);
    qzSetSimulationRate(75.0f);
    previousTestMode_ = qzTestMode;
    qzTestMode = testMode;
    session = std::make_unique<qzGameSession>();
  }
  void TearDown() override {
    if (this->engine.CurrentMLP() == session.get() || !this->engine.MLPStack().empty())
      this->engine.SetMLP(&this->idle, false);
    session.reset();
    qzTestMode = previousTestMode_;
    Base::TearDown();
    sysSetNet(nullptr);
  }

  // Adds an entity to the session's scene; the scene deletes it.
  template <class T>
  T* Add(T* entity) {
    session->Scene()->AddEntity(entity);
    return entity;
  }

  bool testMode = false;
  sysFakeSockets fake;
  std::unique_ptr<qzGameSession> session;

 private:
  bool previousTestMode_ = false;
};

using SessionTest = SessionTestOn<GuiTest>;
using GLSessionTest = SessionTestOn<GLGuiTest>;
