// The nodes of a race: qzCheckpoint is a gate that becomes active for cars,
// adds to their remaining time, sees them drive through and then fires its
// targets (the next gate, or the finish line) and lets its alternates go.
// qzFinish is the finish line and the race itself: it counts the racers'
// laps, ranks them every step, keeps the profile's track records, draws the
// race HUD and the results, and fires its targets or its lose targets when
// the player leaves the results. On a network the host alone sees passes and
// laps; its clients follow its qzTriggerAddCheckpoint,
// qzTriggerDelCheckpoint, qzTriggerFinish and qzEnterHighScores.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "render/models/camera.h"
#include "script/messages/race_messages.h"
#include "script/trigger.h"

class qzCar;
class qzMesh;
class qzNewHighScore;
class qzTexture;
struct qzUserInput;
struct qzOrientation;
struct qzRender;

// The car of the game's current human player, or 0.
int32_t LocalCarId();

// The white of a centre-screen race message at its timer t (1 down to 0):
// fading in over the first tenth, then fading out below 0.75.
float RaceMessageAlpha(float t);

class qzCheckpoint : public qzTrigger {
  QZ_DECLARE_TYPE(qzCheckpoint)
  QZ_DECLARE_DISPATCH(qzCheckpoint, qzTrigger)

 public:
  qzCheckpoint();
  ~qzCheckpoint() override;
  void Release(uint8_t* unused) override;
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnOrientation(qzOrientation* out);
  virtual void OnTriggerDelCheckpoint(int32_t* car);
  virtual void OnTriggerAddCheckpoint(int32_t* car);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnTriggerAlternateMessage(int32_t* activator);
  virtual void OnUpdate(float* stepTime);
  virtual void OnTriggerRender(qzTriggerRender* render);
  virtual void OnRender(qzRender* render);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // The radius of the sphere a car drives into to pass: twice the model's
  // half extents across the ground; 0 before the model exists or for a
  // model without nodes.
  float PassRadius() const;
  const std::vector<int32_t>& ActiveCars() const { return active_; }
  const qzMesh* Model() const { return model_.get(); }
  qzTexture* HudTexture() const { return hud_; }

  qzVector3 position;
  qzQuaternion rotation;
  qzWideString modelName = u"Checkpoint.QZM";
  qzWideString soundName = u"Checkpoint.WAV";
  qzWideString hudName = u"Checkpoint.QZT";
  uint8_t alwaysVisible = 0;
  uint8_t hidden = 0;  // kept for the editor
  uint8_t silent = 0;  // kept for the editor
  float time = 20.0f;  // added to a car's remaining time on activation
  std::vector<int32_t> alternates;

  // Cleared by a target that gives the pass its own feedback (the finish
  // line announcing a lap); set again after each pass.
  uint8_t passFeedback = 1;
  float messageTimer = 0.0f;

 private:
  void MakeModel();
  void MakeResources();
  void Activate(int32_t car);
  void Feedback(int32_t car);
  void SendDel(int32_t car);

  std::vector<int32_t> active_;  // in activation order; a car may be listed twice
  int32_t lastPassing_ = 0;
  std::unique_ptr<qzMesh> model_;
  qzTexture* hud_ = nullptr;
};

// Where a racer stood at a moment of the race; the gaps between racers are
// read from these.
struct qzRaceSample {
  float clock = 0.0f;
  int32_t checkpoints = 0;
  float distance = 0.0f;
};

struct qzRacerRecord {
  int32_t car = 0;
  int32_t laps = 0;
  float lapStart = 0.0f;  // the race clock when the current lap began
  std::vector<float> lapTimes;
  int32_t checkpoints = 0;
  float distance = 0.0f;  // to the nearest gate still active for the car
  int32_t position = -1;  // 0-based; -1 while unranked during a step
  uint8_t finished = 0;
  uint8_t outOfTime = 0;
  uint8_t wrecked = 0;
  uint8_t human = 0;
  std::vector<qzRaceSample> history;

  float Total() const;
  float BestLap() const;  // 0 without laps
  bool StillRacing() const { return !finished && !outOfTime && !wrecked; }
};

// Race times as the HUD shows them: "m:ss.ss", negative times as 0.
qzWideString FormatRaceTime(float seconds);
// A car's time left as the HUD's clock shows it: whole seconds, "m:ss". The
// gates' times add up to any float: the clock stops at a day, and shows
// nothing left for a time below 0 or no number.
qzWideString FormatRaceClock(float seconds);

class qzFinish : public qzTrigger {
  QZ_DECLARE_TYPE(qzFinish)
  QZ_DECLARE_DISPATCH(qzFinish, qzTrigger)

 public:
  qzFinish();
  ~qzFinish() override;
  void Release(uint8_t* unused) override;
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnTriggerReset(uint8_t* unused);
  virtual void OnTriggerFinish(qzTriggerFinish* lap);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnUserInput(qzUserInput* input);
  virtual void OnUpdate(float* stepTime);
  virtual void OnRender(qzRender* render);
  virtual void OnEnterHighScores(uint8_t* unused);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // The test start's race: started at once, without the lead-in.
  void ResetRace();
  // Laps to drive; a count below 1 is one lap.
  int32_t Laps() const { return lapCount < 1 ? 1 : lapCount; }
  // The local player's record, or null.
  const qzRacerRecord* LocalRecord() const;
  // The panel, in the game scene once a race started; null without video.
  qzNewHighScore* Panel() const;
  qzTexture* HudTexture() const { return hudRace_; }
  const qzMesh* BonusModel() const { return bonus_.get(); }

  int32_t lapCount = 1;
  std::vector<int32_t> loseTargets;
  std::vector<int32_t> lapTargets;
  std::vector<int32_t> racerSources;
  qzWideString bonusModelName = u"Models\\Bonus.QZM";
  int32_t bonusTextKey = 0;

  std::vector<qzRacerRecord> racers;
  float clock = 0.0f;
  int32_t finishedCount = 0;
  int32_t lapCar = 0;
  uint8_t humanTimedOut = 0;  // never cleared, not even by a new race
  uint8_t running = 0;
  uint8_t localRaceOver = 0;
  int32_t result = 0;  // 1 a human racer won, -1 none did, 0 undecided
  qzWideString messageText;
  float messageTimer = 0.0f;
  float spectateDelay = 5.0f;
  int32_t spectated = -1;
  float bonusAngle = 0.0f;

 private:
  qzRacerRecord* Find(int32_t car);
  // The profile's records of this track; appended when missing and asked to.
  int32_t TrackIndex(bool append);
  void LapCompleted(int32_t car, int32_t activator);
  void RaceRecord(const qzRacerRecord& record, int32_t activator, bool& sound);
  void LapRecord(const qzRacerRecord& record, int32_t activator, bool sound);
  void StepRacer(qzRacerRecord& record, qzCar* car, bool network, int32_t local);
  void Rank(float dt);
  void Spectate(float dt, bool network);
  void Decide();
  void DrawHud();
  void DrawResults();

  qzTexture* hudRace_ = nullptr;
  qzTexture* finishTop_ = nullptr;
  qzTexture* finishBottom_ = nullptr;
  std::unique_ptr<qzNewHighScore> ownedPanel_;  // until a race start adds it to the game scene
  int32_t panelId_ = 0;
  std::unique_ptr<qzMesh> bonus_;
  qzCamera bonusCamera_;
  std::vector<qzCar*> cars_;  // the racers' cars during a step, null for those gone

 protected:
  // The saved fields alone; Load also builds the bonus model from them.
  void LoadFields(qzSerializeLoad* reader);
};

// Every race controller there is, in construction order.
extern std::vector<qzFinish*> qzFinishList;
