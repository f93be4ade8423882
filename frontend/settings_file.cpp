// The settings file's format: reading a whole "Misc\Config.OVS" into a record
// (every count checked against the bytes left first) and writing one.
#include <cstring>

#include "engine/core/format.h"
#include "engine/files/read_stream.h"
#include "engine/files/write_stream.h"
#include "frontend/settings.h"

const char16_t* const kSettingsPath = u"Misc\\Config.OVS";

namespace {

// The fewest bytes one element of each stored list takes, so a count can be
// checked before anything is allocated.
constexpr int32_t kMinProfileBytes = 4 + 4 + 1 + 4;
constexpr int32_t kPairBytes = 8;
constexpr int32_t kMinStringBytes = 4;
constexpr int32_t kMinResultBytes = 4 + 4;
constexpr int32_t kMinTrackBytes = 4 + 4 + 4;
constexpr int32_t kMinEntryBytes = 4 + 4 + 4;

// The joystick codes of profiles after the first are stored as the first
// joystick's, so a model's bindings follow it to whichever slot it is in.
int32_t StoredCode(int32_t code, bool firstProfile) {
  if (firstProfile || code < 269 || (code - 269) / 138 == 0) return code;
  return (code - 269) % 138 + 269;
}

class Reader {
 public:
  Reader(qzReadStream& stream, bool wide) : stream_(stream), wide_(wide) {}

  // A count of elements of at least minBytes each, or -1 (and the file ends
  // early) when the rest of the file cannot hold that many.
  int32_t Count(int32_t minBytes) {
    const int32_t n = stream_.ReadInt();
    if (stream_.Overrun() || n < 0 || static_cast<int64_t>(n) * minBytes > stream_.Remaining()) {
      lying_ = true;
      return -1;
    }
    return n;
  }
  qzWideString Name() { return wide_ ? stream_.ReadWideString() : stream_.ReadString(); }
  bool Failed() const { return lying_ || stream_.Overrun(); }

  bool ReadEntries(std::vector<qzRecordEntry>& entries) {
    const int32_t n = Count(kMinEntryBytes);
    if (n < 0) return false;
    entries.resize(static_cast<size_t>(n));
    for (qzRecordEntry& entry : entries) {
      entry.player = Name();
      entry.car = Name();
      entry.time = stream_.ReadFloat();
      if (stream_.Overrun()) return false;
    }
    return true;
  }

  qzReadStream& stream_;

 private:
  bool wide_;
  bool lying_ = false;
};

bool ReadProfiles(Reader& in, qzReadStream& s, std::vector<qzControllerProfile>& profiles) {
  const int32_t count = in.Count(kMinProfileBytes);
  if (count < 0) return false;
  profiles.resize(static_cast<size_t>(count));
  for (qzControllerProfile& profile : profiles) {
    profile = qzControllerProfile();
    profile.deviceKey = s.ReadInt();
    const int32_t pairs = in.Count(kPairBytes);
    if (pairs < 0) return false;
    // Exactly twelve are kept: missing pairs stay unbound, extra ones go.
    for (int32_t k = 0; k < pairs; ++k) {
      const int32_t first = s.ReadInt();
      const int32_t second = s.ReadInt();
      if (k < kBindableActions) profile.pairs[static_cast<size_t>(k)] = qzBindingPair{first, second};
    }
    profile.optionFlag = s.ReadByte() != 0;
    profile.optionValue = s.ReadFloat();
    if (s.Overrun()) return false;
  }
  return true;
}

bool ReadCareer(Reader& in, qzReadStream& s, qzSettingsFileRecord& r) {
  r.currentProfile = s.ReadInt();
  r.playerName = in.Name();
  r.respect = s.ReadInt();
  r.money = s.ReadInt();
  r.homies = s.ReadInt();
  r.progress = s.ReadInt();
  const int32_t cars = in.Count(kMinStringBytes);
  if (cars < 0) return false;
  r.ownedCars.resize(static_cast<size_t>(cars));
  for (qzWideString& car : r.ownedCars) car = s.ReadString();
  r.currentCar = s.ReadString();
  r.carColour = s.ReadInt();
  r.carOption = s.ReadByte() != 0;
  r.careerStarted = s.ReadByte() != 0;
  r.lastContact = s.ReadInt();
  r.lastMission = s.ReadInt();
  const int32_t results = in.Count(kMinResultBytes);
  if (results < 0) return false;
  r.raceResults.resize(static_cast<size_t>(results));
  for (qzRaceResult& result : r.raceResults) {
    result.name = s.ReadString();
    result.won = s.ReadInt();
  }
  const int32_t tracks = in.Count(kMinTrackBytes);
  if (tracks < 0) return false;
  r.trackRecords.resize(static_cast<size_t>(tracks));
  for (qzTrackRecords& track : r.trackRecords) {
    track.track = s.ReadString();
    if (!in.ReadEntries(track.raceTimes) || !in.ReadEntries(track.lapTimes)) return false;
  }
  r.gameName = in.Name();
  r.reserved = s.ReadInt();
  r.localBrowser = s.ReadInt();
  return !in.Failed();
}

void WriteName(qzWriteStream& out, const qzWideString& text) { out.WriteWideString(text); }

void WriteEntries(qzWriteStream& out, const std::vector<qzRecordEntry>& entries) {
  out.WriteInt(static_cast<int32_t>(entries.size()));
  for (const qzRecordEntry& entry : entries) {
    WriteName(out, entry.player);
    WriteName(out, entry.car);
    out.WriteFloat(entry.time);
  }
}

}  // namespace

bool ReadSettingsFile(qzReadStream& s, qzSettingsFileRecord& r, std::string& reason) {
  if (s.Size() < 10) {
    reason = "too short";
    return false;
  }
  char magic[3] = {};
  if (s.Read(magic, 3) != 3 || std::memcmp(magic, "QZ2", 3) != 0) {
    reason = "not a QZ2 file";
    return false;
  }
  r.version = s.ReadInt();
  if (r.version != kSettingsVersion1 && r.version != kSettingsVersion2) {
    qzWideString text;
    qzFormat(text, "version 0x%08X", static_cast<uint32_t>(r.version));
    reason = qzWideToUtf8(text);
    return false;
  }
  Reader in(s, r.version == kSettingsVersion2);
  r.displayMode = s.ReadString();
  r.textureDetail = s.ReadInt();
  r.shaderDetail = s.ReadInt();
  r.motionBlur = s.ReadInt();
  r.environmentMapEveryFrame = s.ReadInt();
  r.carReflections = s.ReadInt();
  r.gammaFloor = s.ReadInt();
  r.gammaContrast = s.ReadInt();
  r.effectsVolume = s.ReadFloat();
  r.musicVolume = s.ReadFloat();
  if (s.Overrun() || !ReadProfiles(in, s, r.profiles) || !ReadCareer(in, s, r)) {
    reason = "ends early";
    return false;
  }
  return true;
}

void WriteSettingsFile(qzWriteStream& out, const qzSettingsFileRecord& r) {
  out.Write("QZ2", 3);
  out.WriteInt(kSettingsVersion2);
  out.WriteString(r.displayMode);
  for (int32_t v : {r.textureDetail, r.shaderDetail, r.motionBlur, r.environmentMapEveryFrame, r.carReflections,
                    r.gammaFloor, r.gammaContrast})
    out.WriteInt(v);
  out.WriteFloat(r.effectsVolume);
  out.WriteFloat(r.musicVolume);
  out.WriteInt(static_cast<int32_t>(r.profiles.size()));
  for (size_t i = 0; i < r.profiles.size(); ++i) {
    const qzControllerProfile& profile = r.profiles[i];
    out.WriteInt(profile.deviceKey);
    out.WriteInt(kBindableActions);
    for (const qzBindingPair& pair : profile.pairs) {
      out.WriteInt(StoredCode(pair.first, i == 0));
      out.WriteInt(StoredCode(pair.second, i == 0));
    }
    out.WriteByte(profile.optionFlag ? 1 : 0);
    out.WriteFloat(profile.optionValue);
  }
  out.WriteInt(r.currentProfile);
  WriteName(out, r.playerName);
  for (int32_t v : {r.respect, r.money, r.homies, r.progress}) out.WriteInt(v);
  out.WriteInt(static_cast<int32_t>(r.ownedCars.size()));
  for (const qzWideString& car : r.ownedCars) out.WriteString(car);
  out.WriteString(r.currentCar);
  out.WriteInt(r.carColour);
  out.WriteByte(r.carOption ? 1 : 0);
  out.WriteByte(r.careerStarted ? 1 : 0);
  out.WriteInt(r.lastContact);
  out.WriteInt(r.lastMission);
  out.WriteInt(static_cast<int32_t>(r.raceResults.size()));
  for (const qzRaceResult& result : r.raceResults) {
    out.WriteString(result.name);
    out.WriteInt(result.won);
  }
  out.WriteInt(static_cast<int32_t>(r.trackRecords.size()));
  for (const qzTrackRecords& track : r.trackRecords) {
    out.WriteString(track.track);
    WriteEntries(out, track.raceTimes);
    WriteEntries(out, track.lapTimes);
  }
  WriteName(out, r.gameName);
  out.WriteInt(r.reserved);
  out.WriteInt(r.localBrowser);
}
