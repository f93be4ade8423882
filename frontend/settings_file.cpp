// The settings file's format: reading a whole "Misc\Config.OVS" into a record
// (every count checked against the bytes left first) and writing one.
#include <algorithm>
#include <cstring>

#include "engine/core/format.h"
#include "engine/files/read_stream.h"
#include "engine/files/refusal.h"
#include "engine/files/write_stream.h"
#include "frontend/settings.h"

// Turns the bytes of a settings file into a record and a record back into bytes. Reading checks
// the size, the "QZ2" tag and the version, then takes the fields through one Cursor in the same
// order WriteSettingsFile puts them out, so a field added, moved or resized on one side must
// change on the other. A fault found on the way sticks to the Cursor, which lets the readers check
// for it at counts and at the end instead of after every field. Both versions are read, but only
// version 2 is written.
const char16_t* const kSettingsPath = u"Misc\\Config.OVS";

namespace {

// The fewest bytes one element of each stored list takes, so a count can be
// checked before anything is allocated.
constexpr int32_t kMinProfileBytes = 4 + 4 + 1 + 4;
// One binding pair is two 32-bit codes.
constexpr int32_t kPairBytes = 8;
// An empty string still stores its 4-byte length.
constexpr int32_t kMinStringBytes = 4;
// The length of an empty name, then the 32-bit won value.
constexpr int32_t kMinResultBytes = 4 + 4;
// An empty track name, then the counts of two empty entry lists.
constexpr int32_t kMinTrackBytes = 4 + 4 + 4;
// Two empty names and a float; the same in both versions, as an empty name is only its length
// whether the characters are wide or not.
constexpr int32_t kMinEntryBytes = 4 + 4 + 4;

// The joystick codes of profiles after the first are stored as the first
// joystick's, so a model's bindings follow it to whichever slot it is in.
int32_t StoredCode(int32_t code, bool firstProfile) {
  // Codes below 269, such as the unbound -1, pass unchanged. From 269 on each joystick takes a
  // block of 138 codes: 410 is 141 past the start, so it lies in the second block and is stored as
  // 141 % 138 + 269 = 272.
  if (firstProfile || code < 269 || (code - 269) / 138 == 0) return code;
  return (code - 269) % 138 + 269;
}

// A bounded cursor over the file's bytes: a read past the end yields zero and
// marks the overrun; a count the rest cannot hold marks it too, before
// anything is allocated.
class Cursor {
 public:
  // The base is the file offset of the first byte given, so that faults are noted by their
  // position in the file and not in this slice.
  Cursor(const uint8_t* data, size_t size, bool wide, int32_t base, qzRefusal& refusal)
      : p_(data), left_(size), wide_(wide), base_(base), refusal_(refusal) {}

  uint8_t Byte() {
    // The comma runs Short for its effect and then yields the zero.
    if (left_ < 1) return Short(1), 0;
    --left_;
    return *p_++;
  }
  int32_t Int() {
    if (left_ < 4) return Short(4), 0;
    // Put together byte by byte, low byte first, so neither the host's byte order nor the
    // alignment of the data matters.
    const uint32_t v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8 |
                       static_cast<uint32_t>(p_[2]) << 16 | static_cast<uint32_t>(p_[3]) << 24;
    p_ += 4;
    left_ -= 4;
    return static_cast<int32_t>(v);
  }
  float Float() {
    // The four bytes are the float's bit pattern, copied and not converted. Values that are not
    // numbers come through as they are; a short read gives 0.0.
    const uint32_t bits = static_cast<uint32_t>(Int());
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // A count of elements of at least minBytes each; -1 when the rest of the
  // file cannot hold that many.
  int32_t Count(size_t minBytes) {
    // Taken before the read, so that a refusal points at the count itself and not at the byte
    // after it.
    const int32_t at = Offset();
    const int32_t n = Int();
    if (failed_) return -1;
    // The product is made in 64 bits, as a large count times its element size could overflow 32.
    // With 38 bytes left, 3 profiles of at least 13 bytes need 39 and are refused.
    if (n < 0 || static_cast<uint64_t>(n) * minBytes > left_) {
      refusal_.Note(at, "the count %d does not fit in the %d bytes left", n, static_cast<int32_t>(left_));
      Fail();
      return -1;
    }
    return n;
  }
  // 8-bit text: each byte widens to the character of the same value.
  qzWideString String8() {
    const int32_t n = Count(1);
    // Zero is an empty text and -1 a failed count; both return an empty string, and only Failed
    // tells them apart.
    if (n <= 0) return qzWideString();
    qzWideString text(p_, p_ + n);
    p_ += n;
    left_ -= static_cast<size_t>(n);
    return text;
  }
  qzWideString String16() {
    // The length counts characters, not bytes, hence two bytes for each.
    const int32_t n = Count(2);
    if (n <= 0) return qzWideString();
    qzWideString text(static_cast<size_t>(n), u'\0');
    for (int32_t i = 0; i < n; ++i)
      text[static_cast<size_t>(i)] = static_cast<char16_t>(p_[2 * i] | p_[2 * i + 1] << 8);
    p_ += 2 * n;
    left_ -= 2 * static_cast<size_t>(n);
    return text;
  }
  // Player and game names: UTF-16 from version 2 on.
  qzWideString Name() { return wide_ ? String16() : String8(); }
  // Once set this stays set, so one test covers all the reads before it.
  bool Failed() const { return failed_; }

  bool Entries(std::vector<qzRecordEntry>& entries) {
    const int32_t n = Count(kMinEntryBytes);
    if (n < 0) return false;
    // The count has passed the check, so the size allocated here is bounded by the bytes of the
    // file.
    entries.resize(static_cast<size_t>(n));
    for (qzRecordEntry& entry : entries) {
      entry.player = Name();
      entry.car = Name();
      entry.time = Float();
      // The count check only proves room for empty names, so longer ones can still run out inside
      // the loop.
      if (failed_) return false;
    }
    return true;
  }

 private:
  int32_t Offset() const { return base_ + static_cast<int32_t>(p_ - start_); }
  void Short(size_t wanted) {
    // The note must come before Fail, which moves the position to the end and sets the bytes left
    // to zero.
    refusal_.Note(Offset(), "%d bytes wanted, %d left", static_cast<int32_t>(wanted), static_cast<int32_t>(left_));
    Fail();
  }
  void Fail() {
    failed_ = true;
    // Using up the rest makes later reads fall short too, so they return zeros and counts return
    // -1.
    p_ += left_;
    left_ = 0;
  }

  const uint8_t* p_;
  // Must stay declared after p_, since members are initialised in declaration order and this one
  // copies p_.
  const uint8_t* start_ = p_;
  size_t left_;
  bool wide_;
  int32_t base_;
  qzRefusal& refusal_;
  bool failed_ = false;
};

bool ReadProfiles(Cursor& in, std::vector<qzControllerProfile>& profiles) {
  const int32_t count = in.Count(kMinProfileBytes);
  if (count < 0) return false;
  profiles.resize(static_cast<size_t>(count));
  for (qzControllerProfile& profile : profiles) {
    // Resizing keeps elements the list already had, so each is reset; otherwise pairs missing from
    // the file would keep old bindings.
    profile = qzControllerProfile();
    profile.deviceKey = in.Int();
    const int32_t pairs = in.Count(kPairBytes);
    if (pairs < 0) return false;
    // Exactly twelve are kept: missing pairs stay unbound, extra ones go.
    for (int32_t k = 0; k < pairs; ++k) {
      // Both codes are read even for a pair that is dropped. Of 14 stored pairs the last two are
      // consumed unused, so that the flag after them is read from its own byte.
      const int32_t first = in.Int();
      const int32_t second = in.Int();
      if (k < kBindableActions) profile.pairs[static_cast<size_t>(k)] = qzBindingPair{first, second};
    }
    profile.optionFlag = in.Byte() != 0;
    profile.optionValue = in.Float();
    if (in.Failed()) return false;
  }
  return true;
}

// Plain fields are not checked one by one: after an overrun they read as zero or empty until the
// next count returns -1 or the final test sees the failure.
bool ReadCareer(Cursor& in, qzSettingsFileRecord& r) {
  r.currentProfile = in.Int();
  r.playerName = in.Name();
  r.respect = in.Int();
  r.money = in.Int();
  r.homies = in.Int();
  r.progress = in.Int();
  const int32_t cars = in.Count(kMinStringBytes);
  if (cars < 0) return false;
  r.ownedCars.resize(static_cast<size_t>(cars));
  for (qzWideString& car : r.ownedCars) car = in.String8();
  r.currentCar = in.String8();
  r.carColour = in.Int();
  r.carOption = in.Byte() != 0;
  r.careerStarted = in.Byte() != 0;
  r.lastContact = in.Int();
  r.lastMission = in.Int();
  const int32_t results = in.Count(kMinResultBytes);
  if (results < 0) return false;
  r.raceResults.resize(static_cast<size_t>(results));
  for (qzRaceResult& result : r.raceResults) {
    result.name = in.String8();
    result.won = in.Int();
  }
  const int32_t tracks = in.Count(kMinTrackBytes);
  if (tracks < 0) return false;
  r.trackRecords.resize(static_cast<size_t>(tracks));
  for (qzTrackRecords& track : r.trackRecords) {
    track.track = in.String8();
    if (!in.Entries(track.raceTimes) || !in.Entries(track.lapTimes)) return false;
  }
  r.gameName = in.Name();
  r.reserved = in.Int();
  r.localBrowser = in.Int();
  // No list count follows the last fields, so an overrun among them shows only here.
  return !in.Failed();
}

// Names go out wide without a choice, matching what Cursor::Name expects of version 2.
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

// On false the record may be partly filled, so it must not be applied; Load applies it only on
// true.
bool ReadSettingsFile(const uint8_t* data, int32_t size, qzSettingsFileRecord& r, std::string& reason,
                      qzRefusal* detail) {
  qzRefusal local;
  qzRefusal& refusal = detail ? *detail : local;
  // This also stops a null pointer with size -1 from the stream overload, and makes sure the seven
  // bytes of tag and version exist before they are read.
  if (size < 10) {
    reason = "too short";
    refusal.Note(0, "%d bytes", std::max(size, 0));
    return false;
  }
  if (std::memcmp(data, "QZ2", 3) != 0) {
    reason = "not a QZ2 file";
    refusal.Note(0, "the file does not start with \"QZ2\"");
    return false;
  }
  // The version needs a cursor of its own because the main one must know on construction whether
  // names are wide.
  Cursor header(data + 3, 4, false, 3, refusal);
  r.version = header.Int();
  if (r.version != kSettingsVersion1 && r.version != kSettingsVersion2) {
    qzWideString text;
    qzFormat(text, "version 0x%08X", static_cast<uint32_t>(r.version));
    reason = qzWideToUtf8(text);
    refusal.Note(3, "only versions 0x%08X and 0x%08X are read", static_cast<uint32_t>(kSettingsVersion1),
                 static_cast<uint32_t>(kSettingsVersion2));
    return false;
  }
  // Starts after the 3-byte tag and the 4-byte version, hence the base of 7.
  Cursor in(data + 7, static_cast<size_t>(size) - 7, r.version == kSettingsVersion2, 7, refusal);
  r.displayMode = in.String8();
  r.textureDetail = in.Int();
  r.shaderDetail = in.Int();
  r.motionBlur = in.Int();
  r.environmentMapEveryFrame = in.Int();
  r.carReflections = in.Int();
  r.gammaFloor = in.Int();
  r.gammaContrast = in.Int();
  r.effectsVolume = in.Float();
  r.musicVolume = in.Float();
  // The order of the calls is the order in the file. Whatever goes wrong past the version gets
  // this one reason; the refusal detail says where.
  if (in.Failed() || !ReadProfiles(in, r.profiles) || !ReadCareer(in, r)) {
    reason = "ends early";
    return false;
  }
  return true;
}

bool ReadSettingsFile(qzReadStream& stream, qzSettingsFileRecord& record, std::string& reason, qzRefusal* detail) {
  // A negative size is passed on as such and ends as "too short", before it could be cast to a
  // huge allocation.
  if (stream.Size() < 0) return ReadSettingsFile(nullptr, -1, record, reason, detail);
  std::vector<uint8_t> bytes(static_cast<size_t>(stream.Remaining()));
  const int32_t got = bytes.empty() ? 0 : stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Only the bytes really read are handed on, so a short read is judged like a short file.
  return ReadSettingsFile(bytes.data(), got, record, reason, detail);
}

void WriteSettingsFile(qzWriteStream& out, const qzSettingsFileRecord& r) {
  out.Write("QZ2", 3);
  // The record's own version is ignored, so a version 1 file turns into version 2 on its next
  // save.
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
    // The pair count is fixed, but is written because the reader takes it from the file.
    out.WriteInt(kBindableActions);
    for (const qzBindingPair& pair : profile.pairs) {
      // Only the first profile keeps its codes as they are; those of later ones are folded into
      // the first joystick's block.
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
  // Wide like the player name, whereas car, race and track names are written with WriteString and
  // read as 8-bit text.
  WriteName(out, r.gameName);
  out.WriteInt(r.reserved);
  out.WriteInt(r.localBrowser);
}
