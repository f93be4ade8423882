// qzLoadScreen, the way from a menu into a mission: a loading picture with a
// growing bar while the game session is prepared in steps (resets,
// catalogues, the world stages, decals, the mission script), as many per
// frame as fit the frame's loading time, then the mission's start, the fade
// to black with the intro music, and the game session pushed. It deletes
// itself when the engine removes it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/type_record.h"
#include "framework/gui/menu_screen.h"

class qzTexture;

// What the loading screen knows of one player's machine.
struct qzLoadPeer {
  int32_t clientId = 0;
  qzWideString name;
  float progress = 0.0f;
  bool loaded = false;
  float silence = 0.0f;  // seconds since the peer's last report
};

// The 12-byte report: client ID, progress, loaded byte, 3 bytes of padding.
constexpr int32_t kLoadingReportSize = 12;
struct qzLoadingReport {
  int32_t clientId = 0;
  float progress = 0.0f;
  uint8_t loaded = 0;
};
void EncodeLoadingReport(const qzLoadingReport& report, uint8_t out[kLoadingReportSize]);
qzLoadingReport DecodeLoadingReport(const uint8_t in[kLoadingReportSize]);

class qzLoadScreen : public qzMenuScreen {
 public:
  // What the screen answers as an entity. An entity lives in one scene, so
  // the screen has one per network scene, registered under the same ID; a
  // payload shorter than its message is dropped.
  class Receiver : public qzEntity {
    QZ_DECLARE_DISPATCH(Receiver, qzEntity)

   public:
    static constexpr qzTypeRecord kType{u"qzLoadScreen", HashTypeName("qzLoadScreen")};
    void GetTypeName(qzWideString& out) const override { out = kType.name; }
    int32_t GetTypeId() const override { return kType.id; }

    explicit Receiver(qzLoadScreen* owner);
    qzLoadScreen* screen;
  };

  explicit qzLoadScreen(int32_t mode);
  ~qzLoadScreen() override;

  void HandleInput() override {}
  void Update() override;
  void Enter() override;
  void Removed() override;
  void Draw() override;

  // Starts the mission on this machine; once. Before the load's stages
  // have ended it only remembers to run when they do.
  void FinishLoading();
  // The readiness messages (payload, size, extra: the sending client's ID
  // on the host, 0 otherwise).
  virtual void OnLoadingMessage(void* payload, int32_t size, int32_t extra);
  virtual void OnLoadScript(void* payload, int32_t size, int32_t extra);
  virtual void OnStartGame(void* payload, int32_t size, int32_t extra);
  // The stages (first, world, second) have all run.
  bool StagesDone() const;
  // The ID both receivers share: 0 outside a network game.
  int32_t EntityId() const;

  // "Menu\Loading?.QZT" at random, else "Loading.QZT".
  static qzWideString ChoosePicture();

  qzWideString scriptPath;
  qzWideString worldPath = u"Maps\\World.QZW";
  float progress = 0.0f;
  float blackFade = 0.0f;
  bool loaded = false;
  bool start = false;
  int32_t firstStep = 0;
  int32_t secondStep = 0;
  // Seconds of steps a frame runs before it draws the bar; a frame runs at
  // least one. A step per frame made the load as long as its steps times the
  // frame time, thousands of frames for a large city.
  float stepBudget = 0.025f;
  float reportTimer = 0.0f;
  std::vector<qzLoadPeer> peers;
  // Registered by the lobby in the host scene and the client scene.
  Receiver hostReceiver{this};
  Receiver clientReceiver{this};

 private:
  void RunStages();
  void RunStep();
  void FadeOutAndStart(float frameTime);
  // The host's next entity ID into the client scene, then the mission.
  void TakeLoadScript();

  qzTexture* bar_ = nullptr;
  bool pushed_ = false;
  // What arrived before this machine could act on it: the host's next
  // entity ID and go-ahead wait for the stages, the start for the mission.
  bool loadScriptHeard_ = false;
  int32_t heardNextId_ = 0;
  bool startHeard_ = false;
  bool finishWanted_ = false;
};
