// qzSettings, the one settings and profile object: the controller profiles,
// the career (name, respect, money, cars, results, records) and a few
// multiplayer choices, kept with the Video and Audio options in
// "Misc\Config.OVS". The hub, the lobby, the browsers and the race code read
// and change its fields directly, then save or arm the deferred save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/wide_string.h"
#include "frontend/career_records.h"

class qzReadStream;
struct qzRefusal;
class qzWriteStream;

// Everything the file holds, read whole before any of it is applied.
struct qzSettingsFileRecord {
  int32_t version = 0;
  qzWideString displayMode;
  int32_t textureDetail = 0, shaderDetail = 0, motionBlur = 0, environmentMapEveryFrame = 0, carReflections = 0,
          gammaFloor = 0, gammaContrast = 0;
  float effectsVolume = 0.0f, musicVolume = 0.0f;
  std::vector<qzControllerProfile> profiles;
  int32_t currentProfile = 0;
  qzWideString playerName;
  int32_t respect = 0, money = 0, homies = 0, progress = 0;
  std::vector<qzWideString> ownedCars;
  qzWideString currentCar;
  int32_t carColour = 0;
  bool carOption = false, careerStarted = false;
  int32_t lastContact = 0, lastMission = 0;
  std::vector<qzRaceResult> raceResults;
  std::vector<qzTrackRecords> trackRecords;
  qzWideString gameName;
  int32_t reserved = 0, localBrowser = 0;
};

constexpr int32_t kSettingsVersion1 = 0x10000001;
constexpr int32_t kSettingsVersion2 = 0x10000002;
extern const char16_t* const kSettingsPath;  // "Misc\Config.OVS"

// Reads a whole settings file. On refusal returns false with the reason:
// "too short", "not a QZ2 file", "version 0x%08X" or "ends early" (which
// also covers a count the rest of the file cannot hold), and, when asked,
// the first fault found with its byte offset.
bool ReadSettingsFile(qzReadStream& stream, qzSettingsFileRecord& record, std::string& reason,
                      qzRefusal* detail = nullptr);
bool ReadSettingsFile(const uint8_t* data, int32_t size, qzSettingsFileRecord& record, std::string& reason,
                      qzRefusal* detail = nullptr);
// Writes the record as version 2 (whatever version it was read as).
void WriteSettingsFile(qzWriteStream& stream, const qzSettingsFileRecord& record);

class qzSettings {
 public:
  // The options and the profile as a file record, and back (options through
  // their value objects' OnChange, in file order).
  qzSettingsFileRecord MakeRecord() const;
  void Apply(qzSettingsFileRecord record);

  // Reads "Misc\Config.OVS" through the file sources. A refused file is moved
  // aside as "Misc\Config.OVS.bad" (".bad2" ...) and the defaults are set.
  void Load();
  void SetDefaults();
  // Load when the file exists, else SetDefaults.
  void LoadOrDefault();
  // Writes the whole file; false (logged) when it cannot, the old file kept.
  bool Save();
  // Called by the mission loader for missions that save on start; the name
  // is not used.
  bool SaveOnMissionEnd(const qzWideString& missionName);

  // The menus' display: game sounds silent, menu sounds at the effects
  // volume, the 800 x 600 mode on the game window, a fresh frame timer.
  void EnterFrontEndDisplay();
  // Saves, silences the menu sounds and switches to the chosen display mode.
  void SaveAndEnterGameDisplay();

  void ArmDeferredSave() { saveCountdown = 0.1f; }

  // Whether a result of that name (compared upper-cased) was won.
  bool HasWonRace(const qzWideString& name) const;
  // True when the change of respect, money and progress opens a mission that
  // was locked, which then becomes lastContact / lastMission.
  bool FindNewlyUnlockedMission(int32_t oldRespect, int32_t oldMoney, int32_t oldProgress, int32_t newRespect,
                                int32_t newMoney, int32_t newProgress);

  qzWideString playerName;
  int32_t respect = 0;
  int32_t money = 0;
  int32_t homies = 0;
  int32_t progress = 0;
  std::vector<qzWideString> ownedCars;
  qzWideString currentCar;
  int32_t carColour = 0;
  bool carOption = false;
  bool careerStarted = false;
  int32_t lastContact = 0;
  int32_t lastMission = 0;
  std::vector<qzRaceResult> raceResults;
  std::vector<qzTrackRecords> trackRecords;
  std::vector<qzControllerProfile> profiles;
  int32_t currentProfile = 0;
  qzWideString gameName;
  int32_t reserved = 0;
  int32_t localBrowser = 0;
  float saveCountdown = 0.0f;                                 // seconds until the deferred save
  std::vector<std::vector<qzMissionEntry>> missionCatalogue;  // per contact; not stored
};

extern qzSettings g_settings;
