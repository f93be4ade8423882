// qzSettings: the options and the profile as one file record, loading with
// refused files moved aside, defaults, saving whole files, and the switch
// between the menus' display and the game's.
#include "frontend/settings.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/files/refusal.h"
#include "engine/files/write_stream.h"
#include "engine/log/log_hub.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "frontend/option_values.h"
#include "render/video/video.h"
#include "sys/files.h"

qzSettings g_settings;

namespace {

qzWideString DisplayModeText(int32_t index) {
  const std::vector<qzWideString>& modes = DisplayModeTexts();
  if (index >= 0 && static_cast<size_t>(index) < modes.size()) return modes[static_cast<size_t>(index)];
  return u"800*600@32";
}

int32_t DisplayModeIndex(const qzWideString& text) {
  const std::vector<qzWideString>& modes = DisplayModeTexts();
  for (size_t i = 0; i < modes.size(); ++i)
    if (modes[i] == text) return static_cast<int32_t>(i);
  return 0;
}

qzControllerProfile DefaultKeyboardProfile() {
  qzControllerProfile profile;
  profile.deviceKey = -1;
  profile.pairs = DefaultKeyboardPairs();
  profile.optionFlag = false;
  profile.optionValue = 0.0f;
  return profile;
}

// Moves a refused file aside under the first free name "<file>.bad",
// "<file>.bad2", ... so that the next save cannot overwrite it.
bool KeepRefusedFile(const qzWideString& path, qzWideString& keptAs, std::string& error) {
  for (int n = 1; n < 1000; ++n) {
    keptAs = path + u".bad";
    if (n > 1) keptAs += qzWideFromUtf8(std::to_string(n));
    bool exists = false;
    if (sysRenameFileNoReplace(qzWideToUtf8(path), qzWideToUtf8(keptAs), exists, error)) return true;
    if (!exists) return false;
  }
  error = "no free name";
  return false;
}

}  // namespace

const std::array<qzBindingPair, kBindableActions>& DefaultKeyboardPairs() {
  static const std::array<qzBindingPair, kBindableActions> pairs = {{
      {200, -1},  // up arrow
      {208, -1},  // down arrow
      {203, -1},  // left arrow
      {205, -1},  // right arrow
      {57, 56},   // space, left Alt
      {29, 157},  // left Ctrl, right Ctrl
      {30, -1},   // A
      {44, -1},   // Z
      {35, -1},   // H
      {38, -1},   // L
      {46, -1},   // C
      {48, -1},   // B
  }};
  return pairs;
}

qzRaceResult& PushBackRaceResult(std::vector<qzRaceResult>& list) {
  list.emplace_back();
  return list.back();
}

qzSettingsFileRecord qzSettings::MakeRecord() const {
  qzSettingsFileRecord r;
  r.version = kSettingsVersion2;
  r.displayMode = DisplayModeText(displayMode.value);
  r.textureDetail = textureDetail.value;
  r.shaderDetail = shaderDetail.value;
  r.motionBlur = motionBlur.value;
  r.environmentMapEveryFrame = environmentMapEveryFrame.value;
  r.carReflections = carReflections.value;
  r.gammaFloor = gammaFloor.value;
  r.gammaContrast = gammaContrast.value;
  r.effectsVolume = effectsVolume.value;
  r.musicVolume = musicVolume.value;
  r.profiles = profiles;
  r.currentProfile = currentProfile;
  r.playerName = playerName;
  r.respect = respect;
  r.money = money;
  r.homies = homies;
  r.progress = progress;
  r.ownedCars = ownedCars;
  r.currentCar = currentCar;
  r.carColour = carColour;
  r.carOption = carOption;
  r.careerStarted = careerStarted;
  r.lastContact = lastContact;
  r.lastMission = lastMission;
  r.raceResults = raceResults;
  r.trackRecords = trackRecords;
  r.gameName = gameName;
  r.reserved = reserved;
  r.localBrowser = localBrowser;
  return r;
}

void qzSettings::Apply(qzSettingsFileRecord r) {
  displayMode.Change(DisplayModeIndex(r.displayMode));
  textureDetail.Change(r.textureDetail);
  shaderDetail.Change(r.shaderDetail);
  motionBlur.Change(r.motionBlur);
  environmentMapEveryFrame.Change(r.environmentMapEveryFrame);
  carReflections.Change(r.carReflections);
  gammaFloor.Change(r.gammaFloor);
  gammaContrast.Change(r.gammaContrast);
  effectsVolume.Change(r.effectsVolume);
  musicVolume.Change(r.musicVolume);
  profiles = std::move(r.profiles);
  // Controller selection needs at least one profile: an empty list gets the
  // keyboard's.
  if (profiles.empty()) profiles.push_back(DefaultKeyboardProfile());
  // The option value is the force-feedback strength the driver scales its
  // effects by, as the volumes are held to 0..1; one that is not a number
  // plays no force.
  for (qzControllerProfile& profile : profiles) profile.optionValue = HeldToUnit(profile.optionValue, 0.0f);
  // A selection past the list would name no controller: the keyboard's then.
  currentProfile =
      r.currentProfile >= 0 && static_cast<size_t>(r.currentProfile) < profiles.size() ? r.currentProfile : 0;
  playerName = std::move(r.playerName);
  respect = r.respect;
  money = r.money;
  homies = r.homies;
  progress = r.progress;
  ownedCars = std::move(r.ownedCars);
  currentCar = std::move(r.currentCar);
  carColour = r.carColour;
  carOption = r.carOption;
  careerStarted = r.careerStarted;
  lastContact = r.lastContact;
  lastMission = r.lastMission;
  raceResults = std::move(r.raceResults);
  trackRecords = std::move(r.trackRecords);
  gameName = std::move(r.gameName);
  reserved = r.reserved;
  localBrowser = r.localBrowser;
}

void qzSettings::Load() {
  qzReadStream* stream = qzFileSystem::Open(kSettingsPath);
  // Only a loose file can be moved aside; an archive member stays put.
  const bool loose = dynamic_cast<qzFileReadStream*>(stream) != nullptr;
  const qzWideString name = stream->Name();
  // One read of the whole file; the fields then come from memory.
  const int32_t size = std::max(stream->Size(), 0);
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(size) + 1]);
  const int32_t got = size > 0 ? stream->Read(bytes.get(), size) : 0;
  delete stream;
  qzSettingsFileRecord record;
  std::string reason;
  qzRefusal detail;
  if (ReadSettingsFile(bytes.get(), got, record, reason, &detail)) {
    Apply(std::move(record));
    return;
  }
  // A refused file would be overwritten by the save the defaults arm.
  qzWideString keptAs;
  std::string error;
  if (!loose) {
    ConsolePrintf(g_logHub, "qzSettings: %s refused (%hs), kept in the archive%s", name, reason, detail.Tail());
  } else if (KeepRefusedFile(kSettingsPath, keptAs, error)) {
    ConsolePrintf(g_logHub, "qzSettings: %s refused (%hs), kept as %s%s", name, reason, keptAs, detail.Tail());
  } else {
    ConsolePrintf(g_logHub, "qzSettings: %s refused (%hs), cannot keep it (%hs)%s", name, reason, error, detail.Tail());
  }
  SetDefaults();
}

void qzSettings::SetDefaults() {
  const std::vector<qzWideString>& modes = DisplayModeTexts();
  int32_t mode = 0;
  for (size_t i = 0; i < modes.size(); ++i)
    if (modes[i] == u"800*600@32") mode = static_cast<int32_t>(i);
  displayMode.Change(mode);
  textureDetail.Change(2);
  shaderDetail.Change(2);
  motionBlur.Change(1);
  environmentMapEveryFrame.Change(0);
  carReflections.Change(2);
  gammaFloor.Change(10);
  gammaContrast.Change(25);
  effectsVolume.Change(0.6f);
  musicVolume.Change(0.6f);
  profiles.push_back(DefaultKeyboardProfile());
  playerName = EngineLanguageText(50310);
  respect = money = homies = progress = carColour = lastContact = lastMission = 0;
  carOption = true;
  careerStarted = false;
  gameName = EngineLanguageText(50311);
  reserved = 4;
  localBrowser = 1;
}

void qzSettings::LoadOrDefault() {
  if (qzFileSystem::Exists(kSettingsPath)) Load();
  else SetDefaults();
}

bool qzSettings::Save() {
  qzMemoryWriteStream bytes;
  WriteSettingsFile(bytes, MakeRecord());
  std::string reason;
  if (qzSaveFile(kSettingsPath, bytes.Bytes(), &reason)) return true;
  ConsolePrintf(g_logHub, "qzSettings: cannot write %s (%hs)", kSettingsPath, reason);
  return false;
}

bool qzSettings::SaveOnMissionEnd(const qzWideString&) { return Save(); }

void qzSettings::EnterFrontEndDisplay() {
  GameSoundGroup.SetVolume(0.0f);
  g_engine->EffectsVolume().SetVolume(effectsVolume.value);
  if (qzVideo* video = g_engine->Video()) video->CreateOrReset(g_engine->Window(), qzVideoSize{800, 600}, nullptr);
  g_engine->ResetFrameTimer();
}

void qzSettings::SaveAndEnterGameDisplay() {
  Save();
  g_engine->EffectsVolume().SetVolume(0.0f);
  // "width*height@depth"; the depth is the device's business.
  const qzWideString text = DisplayModeText(displayMode.value);
  const size_t star = text.find(u'*');
  qzVideoSize size{800, 600};
  if (star != qzWideString::npos) {
    size.width = qzWideToInt(text, 0);
    size.height = qzWideToInt(text, static_cast<int>(star + 1));
  }
  if (size.width <= 0 || size.height <= 0) size = qzVideoSize{800, 600};
  if (qzVideo* video = g_engine->Video()) video->CreateOrReset(g_engine->Window(), size, nullptr);
  g_engine->ResetFrameTimer();
}
