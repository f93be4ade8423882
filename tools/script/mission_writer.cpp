// The field tables of the node classes and the writer. Each class lists its
// own fields in file order with their defaults and the first content version
// that holds them; the trigger part (editor rectangle, targets) follows.
#include "tools/script/mission_writer.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "tools/script/mission_description.h"

namespace {

// Chooses how FieldValue reads a field's tokens and how many bytes result. Byte takes one byte,
// Int, Float and Ref values are built from 4-byte units, Rotation is any four floats (colours use
// it too), and Rect is four integers. Lists and strings start with a count. Teams and ForcedCars
// ignore the tokens and read the node's own members.
enum class Kind {
  Byte,
  Int,
  Float,
  String,
  StringList,
  Vector,
  Rotation,
  Ref,
  RefList,
  IntList,
  Rect,
  Teams,
  ForcedCars
};

// One entry of a class table. A field is written when since <= version < until and the version is
// not the excepted one.
struct Field {
  const char* name;
  Kind kind;
  // Goes through the description parser, so it needs that syntax inside a C++ literal: four
  // backslashes here are two in the description and one in the file.
  const char* fallback;  // the default, written as a description would
  int32_t since;
  int32_t until = INT32_MAX;  // an old form: absent from this version on
  int32_t except = -1;        // absent from this one version
};

// Shared by the classes that do not opt out below, and written after their own fields.
const std::vector<Field> kTriggerPart = {{"rect", Kind::Rect, "0 0 0 0", 0}, {"targets", Kind::RefList, "", 0}};

// The order within a table is the order of the bytes, not of the versions, so moving an entry
// shifts everything behind it. An old and a new form of a field sit side by side with adjoining
// ranges: qzCreateAIDriver writes the single carSource up to version 4 and the list carSources
// from 5 on. A class with an empty table still gets the trigger part, and a class missing here can
// be used only by number, with "?", or with a raw record.
const std::map<std::string, std::vector<Field>> kClasses = {
    {"qzStartTrigger",
     {{"pauseOnStart", Kind::Byte, "0", 20},
      {"allowStart", Kind::Byte, "0", 13},
      {"missionName", Kind::Int, "0", 13},
      {"missionDescription", Kind::Int, "0", 13},
      {"internalName", Kind::String, "\"\"", 13},
      {"imageName", Kind::String, "\"\"", 13},
      {"multiplayer", Kind::Byte, "0", 18},
      {"teams", Kind::Teams, "", 18},
      {"respect", Kind::Int, "0", 25},
      {"money", Kind::Int, "0", 25},
      {"contacts", Kind::Int, "0", 25},
      {"aiMode", Kind::Int, "2", 27},
      {"playOnce", Kind::Byte, "1", 31},
      {"forcedCars", Kind::ForcedCars, "", 33}}},
    {"qzCountTrigger",
     {{"initialCount", Kind::Int, "0", 0}, {"limit", Kind::Int, "0", 0}, {"operator", Kind::Int, "2", 0}}},
    {"qzDelayTrigger", {}},
    {"qzDisableTrigger", {}},
    {"qzDummyTrigger", {}},
    {"qzEnableTrigger", {}},
    {"qzKeyTrigger", {{"mode", Kind::Int, "0", 0}, {"keys", Kind::IntList, "57 156 28", 0}}},
    {"qzRandomTrigger", {{"pickCount", Kind::Int, "1", 0}}},
    {"qzTimeTrigger", {{"duration", Kind::Float, "0", 0}}},
    {"qzCompareTrigger",
     {{"mode", Kind::Int, "0", 0},
      {"secondSources", Kind::RefList, "", 0},
      {"firstSources", Kind::RefList, "", 0},
      {"alternateTargets", Kind::RefList, "", 6}}},
    {"qzControlItem",
     {{"subjects", Kind::RefList, "", 0},
      {"item", Kind::Int, "2", 0},
      {"action", Kind::Int, "1", 0},
      {"driverTarget", Kind::Ref, "null", 0},
      {"lastEntityOnly", Kind::Byte, "0", 17}}},
    {"qzTriggerTarget",
     {{"position", Kind::Vector, "0 0 0", 0},
      {"rotation", Kind::Rotation, "0 0 0 1", 15},
      {"parent", Kind::Ref, "null", 0}}},
    {"qzEntityCache", {}},
    {"qzCreateCar",
     {{"type", Kind::String, "\"\"", 0},
      {"position", Kind::Vector, "0 0 0", 0},
      {"rotation", Kind::Rotation, "0 0 0 1", 0},
      {"velocity", Kind::Vector, "0 0 0", 0},
      {"health", Kind::Float, "1000", 3},
      {"maxHealth", Kind::Float, "1000", 3},
      {"horn", Kind::Byte, "0", 3},
      {"lights", Kind::Byte, "0", 3},
      {"driver", Kind::String, "\"\"", 8},
      {"priority", Kind::Float, "0.5", 11},
      {"colour", Kind::Int, "0", 26},
      {"allowSpot", Kind::Byte, "0", 28},
      {"boost", Kind::Float, "1", 30}}},
    {"qzCreateAIDriver",
     {{"carSource", Kind::Ref, "null", 0, 5},
      {"carSources", Kind::RefList, "", 5},
      {"weaponLevel", Kind::Int, "0", 0},
      {"spawnNearTarget", Kind::Byte, "0", 0},
      {"spawnRockets", Kind::Byte, "0", 0},
      {"horn", Kind::Byte, "0", 0},
      {"followPath", Kind::Byte, "0", 0},
      {"firstPathNode", Kind::String, "\"\"", 0},
      {"respawnNearTarget", Kind::Byte, "0", 3},
      {"lights", Kind::Byte, "0", 3},
      {"nonAggressive", Kind::Byte, "0", 3},
      {"maxVelocity", Kind::Float, "1000000", 3},
      {"maxAcceleration", Kind::Float, "1", 3},
      {"aiTargets", Kind::RefList, "", 0},
      {"allowWeapons", Kind::Byte, "1", 7},
      {"allowBoost", Kind::Byte, "1", 7},
      {"crushTraffic", Kind::Byte, "0", 20},
      {"driver", Kind::String, "\"\"", 8},
      {"priority", Kind::Float, "0.5", 11}}},
    {"qzCreateHumanDriver",
     {{"subject", Kind::Ref, "null", 0, 9},
      {"subject2", Kind::Ref, "null", 0, 9, 1},
      {"subjects", Kind::RefList, "", 9}}},
    {"qzDestroyAIDriver", {{"keepCar", Kind::Byte, "0", 0}}},
    {"qzVolumeTrigger",
     {{"volumeType", Kind::Int, "0", 0},
      {"position", Kind::Vector, "0 0 0", 0},
      {"radius", Kind::Float, "10", 0},
      {"autoDestroy", Kind::Byte, "1", 0},
      {"rect", Kind::Rect, "0 0 0 0", 0},
      {"enterEvents", Kind::RefList, "", 0},
      {"leaveEvents", Kind::RefList, "", 0},
      {"watched", Kind::RefList, "", 0},
      {"carriers", Kind::RefList, "", 0}}},
    {"qzEnterEvent", {{"mode", Kind::Int, "0", 0}}},
    {"qzLeaveEvent", {{"mode", Kind::Int, "0", 0}}},
    {"qzEntityKilledEvent", {{"referToKiller", Kind::Int, "0", 0}, {"checkForAll", Kind::Int, "0", 0}}},
    {"qzNearEvent", {{"referToTarget", Kind::Int, "0", 0}}},
    {"qzPlayerCarTrigger",
     {{"rect", Kind::Rect, "0 0 0 0", 0},
      {"enterList", Kind::RefList, "", 0},
      {"leaveList", Kind::RefList, "", 0},
      {"nearList", Kind::RefList, "", 0},
      {"targets", Kind::RefList, "", 0}}},
    {"qzScriptParameter", {{"name", Kind::String, "\"\"", 0}}},
    {"qzScriptClean", {{"cleanWorld", Kind::Byte, "1", 0}, {"destroyNodes", Kind::Byte, "1", 0}}},
    {"qzScriptLink", {{"scriptName", Kind::String, "\"\"", 0}}},
    {"qzTextNote", {{"text", Kind::String, "\"Text\"", 0}}},
    {"qzCreateCharacter",
     {{"name", Kind::String, "\"\"", 0},
      {"weaponType", Kind::Int, "0", 0},
      {"health", Kind::Float, "150", 0},
      {"maxHealth", Kind::Float, "150", 0},
      {"position", Kind::Vector, "0 0 0", 0},
      {"rotation", Kind::Rotation, "0 0 0 1", 0},
      {"spawn", Kind::Byte, "0", 10}}},
    {"qzCreateCharacterAI", {}},
    {"qzModifyCharacter", {}},
    {"qzCreatePed",
     {{"type", Kind::String, "\"\"", 0},
      {"position", Kind::Vector, "0 0 0", 0},
      {"rotation", Kind::Rotation, "0 0 0 1", 0},
      {"mode", Kind::Int, "0", 0},
      {"animation", Kind::String, "\"\"", 0},
      {"health", Kind::Float, "25", 0},
      {"maxHealth", Kind::Float, "25", 0},
      {"target", Kind::Ref, "null", 0},
      {"priority", Kind::Float, "0.35", 12}}},
    {"qzModifyPed",
     {{"setMode", Kind::Byte, "0", 0},
      {"mode", Kind::Int, "0", 0},
      {"setAnimation", Kind::Byte, "0", 0},
      {"animation", Kind::String, "\"\"", 0},
      {"setHealth", Kind::Byte, "0", 0},
      {"health", Kind::Float, "25", 0},
      {"setMaxHealth", Kind::Byte, "0", 0},
      {"maxHealth", Kind::Float, "25", 0},
      {"target", Kind::Ref, "null", 0},
      {"subjects", Kind::RefList, "", 0},
      {"setPriority", Kind::Byte, "0", 12},
      {"priority", Kind::Float, "0.35", 12}}},
    {"qzDestroyEntity", {}},
    {"qzResetTrigger", {}},
    {"qzHurtEntity",
     {{"subjects", Kind::RefList, "", 0},
      {"source", Kind::Ref, "null", 0},
      {"damageType", Kind::Int, "3", 0},
      {"damage", Kind::Float, "0", 0}}},
    {"qzGiveItem",
     {{"subjects", Kind::RefList, "", 0}, {"kind", Kind::Int, "0", 0}, {"lastOnly", Kind::Byte, "0", 17}}},
    {"qzEndGame", {{"silent", Kind::Byte, "0", 0}, {"success", Kind::Byte, "0", 0}}},
    {"qzCreateTextMessage",
     {{"icon", Kind::String, "\"\"", 0}, {"key", Kind::Int, "0", 0}, {"absolute", Kind::Byte, "1", 0}}},
    {"qzCutSceneBars", {}},
    {"qzScreenImage",
     {{"fadeIn", Kind::Float, "0.5", 0},
      {"wait", Kind::Float, "10000", 0},
      {"fadeOut", Kind::Float, "0.5", 0},
      {"colour", Kind::Rotation, "1 1 1 1", 0},
      {"image", Kind::String, "\"\"", 0},
      {"shader", Kind::String, "\"qzSprite_Alpha.QZS\"", 0},
      {"unused1", Kind::Int, "0", 0, INT32_MAX, 1},
      {"unused2", Kind::Int, "0", 0, INT32_MAX, 1},
      {"width", Kind::Int, "18", 0, INT32_MAX, 1},
      {"height", Kind::Int, "18", 0, INT32_MAX, 1},
      {"linkEffectsVolume", Kind::Byte, "1", 14}}},
    {"qzHUDLink",
     {{"image", Kind::String, "\"\"", 0},
      {"colour", Kind::Rotation, "1 1 1 1", 0},
      {"kind", Kind::Int, "2", 0},
      {"mode", Kind::Int, "0", 0},
      {"sources", Kind::RefList, "", 0}}},
    {"qzCreateCamera",
     {{"target", Kind::Ref, "null", 0},
      {"mode", Kind::Int, "13", 0},
      {"startPosition", Kind::Vector, "0 0 0", 0},
      {"startRotation", Kind::Rotation, "0 0 0 1", 0},
      {"startFov", Kind::Float, "1.309", 0},
      {"endPosition", Kind::Vector, "0 0 0", 0},
      {"endRotation", Kind::Rotation, "0 0 0 1", 0},
      {"endFov", Kind::Float, "1.309", 0},
      {"positionTime", Kind::Float, "5", 0},
      {"rotationTime", Kind::Float, "5", 0},
      {"fovTime", Kind::Float, "5", 0},
      {"smoothStartPosition", Kind::Int, "0", 0},
      {"smoothStartRotation", Kind::Int, "0", 0},
      {"smoothStartFov", Kind::Int, "0", 0},
      {"smoothEndPosition", Kind::Int, "0", 35},
      {"smoothEndRotation", Kind::Int, "0", 35},
      {"smoothEndFov", Kind::Int, "0", 35}}},
    {"qzCreateSound",
     {{"attach", Kind::Ref, "null", 0},
      {"sound", Kind::String, "\"\"", 0},
      {"spatial", Kind::Byte, "0", 0},
      {"position", Kind::Vector, "0 0 0", 0},
      {"near", Kind::Float, "100", 0},
      {"far", Kind::Float, "1000", 0},
      {"looped", Kind::Byte, "0", 0},
      {"specialVolume", Kind::Byte, "0", 21}}},
    {"qzDestroySound", {}},
    {"qzPlayMusic", {{"music", Kind::String, "\"\"", 0}, {"volume", Kind::Float, "1", 0}}},
    {"qzLoadSky", {{"sky", Kind::String, "\"\"", 0}}},
    {"qzSpawnPedestrians",
     {{"viewers", Kind::RefList, "", 0},
      {"spawnIn", Kind::Float, "3000", 0},
      {"spawnOut", Kind::Float, "1000", 0},
      {"remove", Kind::Float, "3500", 0},
      {"count", Kind::Int, "64", 0},
      {"type", Kind::Int, "0", 0},
      {"fullStart", Kind::Byte, "1", 0},
      {"instantEmpty", Kind::Byte, "1", 0}}},
    {"qzSpawnTraffic",
     {{"viewers", Kind::RefList, "", 0},
      {"spawnIn", Kind::Float, "1500", 0},
      {"spawnOut", Kind::Float, "1000", 0},
      {"remove", Kind::Float, "2000", 0},
      {"count", Kind::Int, "64", 0},
      {"type", Kind::Int, "0", 0},
      {"fullStart", Kind::Byte, "1", 0},
      {"instantEmpty", Kind::Byte, "1", 0}}},
    {"qzShowModel",
     {{"model", Kind::String, "\"Models\\\\Arrow.QZM\"", 0},
      {"collision", Kind::Byte, "0", 0},
      {"subject", Kind::Ref, "null", 0, 16},
      {"subjects", Kind::RefList, "", 16},
      {"position", Kind::Vector, "0 0 0", 0},
      {"rotation", Kind::Rotation, "0 0 0 1", 0}}},
    {"qzSpawnBoss",
     {{"kind", Kind::String, "\"Chopper\"", 0},
      {"position", Kind::Vector, "0 0 0", 0},
      {"rotation", Kind::Rotation, "0 0 0 1", 0},
      {"subject", Kind::Ref, "null", 0},
      {"target", Kind::Ref, "null", 0, 29},
      {"targets", Kind::RefList, "", 29}}},
    {"qzCheckpoint",
     {{"position", Kind::Vector, "0 0 0", 0},
      {"rotation", Kind::Rotation, "0 0 0 1", 0},
      {"model", Kind::String, "\"Checkpoint.QZM\"", 0},
      {"sound", Kind::String, "\"Checkpoint.WAV\"", 0},
      {"hud", Kind::String, "\"Checkpoint.QZT\"", 0},
      {"alwaysVisible", Kind::Byte, "0", 0},
      {"hidden", Kind::Byte, "0", 0},
      {"silent", Kind::Byte, "0", 0},
      {"time", Kind::Float, "20", 23},
      {"alternates", Kind::RefList, "", 23}}},
    {"qzFinish",
     {{"laps", Kind::Int, "1", 0},
      {"loseTargets", Kind::RefList, "", 0},
      {"lapTargets", Kind::RefList, "", 0},
      {"racers", Kind::RefList, "", 0},
      {"bonusModel", Kind::String, "\"Models\\\\Bonus.QZM\"", 34},
      {"bonusText", Kind::Int, "0", 34}}},
    {"qzRushCreatePlayer",
     {{"name", Kind::String, "\"Player 1\"", 0},
      {"allowAI", Kind::Byte, "1", 0},
      {"allowCarSelect", Kind::Byte, "1", 24},
      {"aiName", Kind::Int, "0", 32}}},
    {"qzRushStart", {{"players", Kind::RefList, "", 0}}},
    {"qzRushEndGame",
     {{"respect", Kind::Int, "0", 0},
      {"money", Kind::Int, "0", 0},
      {"contacts", Kind::Int, "0", 0},
      {"earnCars", Kind::StringList, "", 0},
      {"loseCars", Kind::StringList, "", 0}}},
    {"qzMPCreateCar",
     {{"velocity", Kind::Vector, "0 0 0", 0},
      {"health", Kind::Float, "1000", 0},
      {"maxHealth", Kind::Float, "1000", 0},
      {"horn", Kind::Byte, "0", 0},
      {"lights", Kind::Byte, "0", 0},
      {"driver", Kind::String, "\"\"", 0},
      {"priority", Kind::Float, "0.5", 0},
      {"randomLocations", Kind::Byte, "0", 0},
      {"locations", Kind::RefList, "", 0}}},
    {"qzMPAction",
     {{"subject", Kind::Ref, "null", 0, 19},
      {"subjects", Kind::RefList, "", 19},
      {"entitySource", Kind::Ref, "null", 0},
      {"kind", Kind::Int, "0", 0},
      {"value", Kind::Int, "1", 0}}},
    {"qzMPScoreMenu", {{"teamNodes", Kind::RefList, "", 0}}},
    {"qzTimeScalar",
     {{"scalar", Kind::Float, "1", 0},
      {"fadeIn", Kind::Float, "0.5", 0},
      {"wait", Kind::Float, "10", 0},
      {"fadeOut", Kind::Float, "0.5", 0}}},
};

// Entities that mirror a node's layout without being one: their table holds
// the whole record, with no trigger part after it.
const std::set<std::string> kWithoutTriggerPart = {"qzVolumeTrigger", "qzPlayerCarTrigger"};

// A record is bytes with references in between; references are resolved
// while writing, so a definition lands inline at its first reference.
struct Segment {
  // These come before the reference; a segment without one is just bytes.
  std::vector<uint8_t> bytes;
  std::optional<qzMissionToken> ref;
};

class Writer {
 public:
  // Keeps references to both arguments, which must outlive the writer.
  Writer(const qzMissionDescription& d, std::string& error) : d_(d), error_(error) {}

  // Builds the header and root list as the first record, then emits records while resolving their
  // references. Take one root A whose targets are B and B: the output has the root count 1, index
  // 0 and A's class, A's fields, the target count 2, index 1 and B's class, B's whole record, and
  // finally just index 1 for the second mention. On failure out may already hold part of the file.
  bool Write(std::vector<uint8_t>& out) {
    Bytes& header = Start();
    // Takes exactly three bytes: a longer magic is cut, a shorter one filled up with zeros.
    for (size_t i = 0; i < 3; ++i) header.push_back(i < d_.magic.size() ? static_cast<uint8_t>(d_.magic[i]) : 0);
    Int(0);
    Int(d_.format);
    Int(d_.version);
    if (!List(d_.roots, [this](const qzMissionToken& t) { return Ref(t); })) return false;
    // Depth first without recursion: a definition's segments run before the
    // rest of the record that referred to it.
    std::vector<std::pair<const std::vector<Segment>*, size_t>> stack;
    std::vector<std::vector<Segment>> records;
    // The stack points at elements of this vector, so it must not reallocate. One record for the
    // header plus one per node is enough, because Resolve defines a node only once: three nodes
    // need at most four.
    records.reserve(d_.nodes.size() + 1);
    records.push_back(std::move(segments_));
    stack.emplace_back(&records.back(), 0);
    while (!stack.empty()) {
      // Bound by reference, so advancing the position below is remembered while a nested
      // definition runs. Neither name may be used after the push at the end of the loop, which can
      // move the stack's storage.
      auto& [record, at] = stack.back();
      if (at == record->size()) {
        stack.pop_back();
        continue;
      }
      const Segment& segment = (*record)[at++];
      out.insert(out.end(), segment.bytes.begin(), segment.bytes.end());
      if (!segment.ref) continue;
      std::optional<size_t> define;
      // Indices are handed out here and not while the record is built, because they have to follow
      // the order of the output.
      if (!Resolve(*segment.ref, out, define)) return false;
      // A null, a numbered reference or a node already written has no record to follow.
      if (!define) continue;
      // The vector was moved from earlier, so it is emptied before the next record is collected in
      // it.
      segments_.clear();
      if (!Record(d_.nodes[*define])) return false;
      records.push_back(std::move(segments_));
      // The new record is on top now, so it is finished before the one that referred to it
      // continues.
      stack.emplace_back(&records.back(), 0);
    }
    // Truncation comes after the appended bytes and can cut them as well. A limit at or beyond the
    // size changes nothing; the output is never padded.
    out.insert(out.end(), d_.append.begin(), d_.append.end());
    if (d_.truncate && *d_.truncate < out.size()) out.resize(*d_.truncate);
    return true;
  }

 private:
  using Bytes = std::vector<uint8_t>;

  // The returned reference lasts only until another segment is added, since that can move the
  // vector's storage.
  Bytes& Start() {
    segments_.emplace_back();
    return segments_.back().bytes;
  }
  // Bytes after a reference need a new segment, because a segment's own bytes are emitted before
  // its reference.
  Bytes& Current() { return segments_.empty() || segments_.back().ref ? Start() : segments_.back().bytes; }
  // Writes the low four bytes, lowest first: 300 becomes 2c 01 00 00 and -1 becomes ff ff ff ff.
  // Higher bits are dropped, so 4294967295 gives the same bytes as -1.
  void Int(int64_t v) {
    Bytes& b = Current();
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
  }
  void Float(double v) {
    // Narrowed first, then copied bit by bit: 1.0 is written as 00 00 80 3f.
    const float f = static_cast<float>(v);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Int(bits);
  }
  // Only records the token; an unknown name is reported later by Resolve. It returns a result so
  // that it fits where List and FieldValue expect one.
  bool Ref(const qzMissionToken& t) {
    segments_.push_back(Segment{{}, t});
    return true;
  }
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  // Writes the serial index of a reference, and the class ID when it
  // defines an object (then define names the node whose record follows).
  bool Resolve(const qzMissionToken& t, Bytes& out, std::optional<size_t>& define) {
    // Writes straight to the output, as Int would add to the segments being collected.
    auto put = [&out](int64_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    };
    int64_t value = 0;
    // A null uses up a serial index of its own and has 0 as its class, so an object defined right
    // after null number 4 gets 5.
    if (t.text == "null") {
      put(next_++);
      put(0);
      return true;
    }
    // "@7" writes 7 as it stands, with no lookup and without touching the counter, which allows
    // references to indices no node has. When the rest is not a number, the text is tried as a
    // node name.
    if (!t.text.empty() && t.text[0] == '@' && ParseInteger(t.text.substr(1), value)) {
      put(value);
      return true;
    }
    auto node = d_.nodeIndex.find(t.text);
    if (node == d_.nodeIndex.end()) return Fail("no node named " + t.text);
    auto known = indexOf_.find(t.text);
    if (known != indexOf_.end()) {
      put(known->second);
      return true;
    }
    // Stored before the record is emitted, so a node that refers back to itself or to a node
    // around it finds the index instead of being defined again without end.
    indexOf_[t.text] = next_;
    put(next_++);
    put(d_.nodes[node->second].classId);
    define = node->second;
    return true;
  }

  // A list: its count (or the lying one after "!count") and its items.
  template <class Item>
  bool List(const qzMissionTokens& tokens, Item item) {
    size_t first = 0;
    int64_t count = static_cast<int64_t>(tokens.size());
    // "!count 5 a b" writes 5 and then only the two items, for files whose count does not match
    // their content.
    if (!tokens.empty() && tokens[0].text == "!count") {
      if (tokens.size() < 2 || !ParseInteger(tokens[1].text, count)) return Fail("!count takes a number");
      first = 2;
    }
    Int(count);
    for (size_t i = first; i < tokens.size(); ++i)
      if (!item(tokens[i])) return false;
    return true;
  }

  bool Number(const qzMissionToken& t, int64_t& v) {
    // Fail returns false, so the expression sets the error only when parsing failed.
    return ParseInteger(t.text, v) || Fail("not a number: " + t.text);
  }

  // Writes a length in bytes and then the text, with no terminator. No tokens means an empty
  // string, and tokens after the first are not used.
  bool String(const qzMissionTokens& tokens) {
    size_t first = 0;
    int64_t count = -1;
    if (!tokens.empty() && tokens[0].text == "!count") {
      if (tokens.size() < 2 || !ParseInteger(tokens[1].text, count)) return Fail("!count takes a number");
      first = 2;
    }
    const std::string text = first < tokens.size() ? tokens[first].text : std::string();
    // Tests whether a count was given, not its value, so "!count -1" writes -1 as well.
    Int(first == 2 ? count : static_cast<int64_t>(text.size()));
    Bytes& b = Current();
    b.insert(b.end(), text.begin(), text.end());
    return true;
  }

  bool Floats(const qzMissionTokens& tokens, size_t n) {
    // The count must match exactly, since a missing number would shift all bytes behind it.
    if (tokens.size() != n) return Fail("wants " + std::to_string(n) + " numbers");
    for (const qzMissionToken& t : tokens) Float(std::strtod(t.text.c_str(), nullptr));
    return true;
  }

  bool FieldValue(const qzMissionNode& node, const Field& field, const qzMissionTokens& value) {
    // Works for every kind and bypasses its checks and counts, so the bytes have to include any
    // length or index the field needs.
    if (!value.empty() && value[0].text == "raw") {
      Bytes raw;
      if (!ParseRawBytes(value, 1, raw)) return Fail("bad raw bytes in " + node.name);
      Bytes& b = Current();
      b.insert(b.end(), raw.begin(), raw.end());
      return true;
    }
    int64_t v = 0;
    switch (field.kind) {
      case Kind::Byte:
        if (value.size() != 1 || !Number(value[0], v)) return Fail(std::string(field.name) + " takes one number");
        // Keeps the low eight bits only: 256 writes 0 and -1 writes 255.
        Current().push_back(static_cast<uint8_t>(v));
        return true;
      case Kind::Int:
        if (value.size() != 1 || !Number(value[0], v)) return Fail(std::string(field.name) + " takes one number");
        Int(v);
        return true;
      case Kind::Float: return Floats(value, 1);
      case Kind::Vector: return Floats(value, 3);
      case Kind::Rotation: return Floats(value, 4);
      case Kind::String: return String(value);
      // Each item carries its own length in addition to the list's count.
      case Kind::StringList: return List(value, [this](const qzMissionToken& t) { return String({t}); });
      case Kind::Ref:
        if (value.size() != 1) return Fail(std::string(field.name) + " takes one reference");
        return Ref(value[0]);
      case Kind::RefList: return List(value, [this](const qzMissionToken& t) { return Ref(t); });
      // The default keys "57 156 28" become the count 3 and three integers, 16 bytes in all.
      case Kind::IntList:
        return List(value, [this](const qzMissionToken& t) {
          int64_t n = 0;
          if (!Number(t, n)) return false;
          Int(n);
          return true;
        });
      case Kind::Rect:
        if (value.size() != 4) return Fail("rect takes four numbers");
        for (const qzMissionToken& t : value) {
          if (!Number(t, v)) return false;
          Int(v);
        }
        return true;
      // Both special kinds come from lines of their own in the description, so the value found for
      // the field is not used.
      case Kind::Teams: return Teams(node);
      case Kind::ForcedCars: return ForcedCars(node);
    }
    return true;
  }

  bool Teams(const qzMissionNode& node) {
    // The number of "team" lines, unless a "teams" line supplies a different count to write. That
    // line changes the number alone; the teams written are still those listed.
    int64_t count = static_cast<int64_t>(node.teams.size());
    if (node.teamCount && (node.teamCount->size() != 2 || !ParseInteger((*node.teamCount)[1].text, count)))
      return Fail("teams takes !count N");
    Int(count);
    for (const qzMissionTokens& team : node.teams) {
      int64_t index = 0, name = 0;
      if (team.size() < 2 || !Number(team[0], index) || !Number(team[1], name))
        return Fail("team takes an index, a name and strings");
      Int(index);
      Int(name);
      // Whatever follows the index and the name forms the team's list of strings, and it may begin
      // with its own "!count".
      if (!List(qzMissionTokens(team.begin() + 2, team.end()), [this](const qzMissionToken& t) { return String({t}); }))
        return false;
    }
    return true;
  }

  bool ForcedCars(const qzMissionNode& node) {
    // Four slots are always written, with no count in front. A slot without a line becomes an
    // empty string and colour 0, which is 8 bytes.
    for (int i = 0; i < 4; ++i) {
      auto car = node.forcedCars.find(i);
      int64_t colour = 0;
      if (car == node.forcedCars.end()) {
        String({});
        Int(0);
        continue;
      }
      // Both entries exist, because the parser accepts a "forcedCar" line only with a name and a
      // colour.
      if (!String({car->second[0]}) || !Number(car->second[1], colour)) return false;
      Int(colour);
    }
    return true;
  }

  bool Fields(const qzMissionNode& node, const std::vector<Field>& fields) {
    for (const Field& field : fields) {
      // For qzCreateHumanDriver, version 1 writes subject alone, version 8 subject and subject2,
      // and version 9 only subjects. A value given for a field outside its versions is passed over
      // without an error, so one description can serve several versions.
      if (field.since > d_.version || d_.version >= field.until || d_.version == field.except) continue;
      auto given = node.fields.find(field.name);
      // Defaults take the same path as given values and therefore get the same checks and
      // encoding.
      if (!FieldValue(node, field, given == node.fields.end() ? Fallback(field) : given->second)) return false;
    }
    return true;
  }

  // A field's default as the tokens a description would give it.
  static const qzMissionTokens& Fallback(const Field& field) {
    // Keyed by address, which works because the field tables are constants that stay in place for
    // the whole run. A map also keeps the returned references valid when further defaults are
    // added.
    static std::map<const Field*, qzMissionTokens> cache;
    auto known = cache.find(&field);
    if (known != cache.end()) return known->second;
    qzMissionDescription parsed;
    std::string ignored;
    // Wraps the default in a tiny description with one numbered node and one field, so defaults
    // follow the same quoting and escape rules. An empty default gives no tokens, which the list
    // kinds write as a count of 0.
    ParseMissionDescription(std::string("node x #1\n v ") + field.fallback, parsed, ignored);
    return cache[&field] = parsed.nodes[0].fields["v"];
  }

  // Adds one node's content to the segments; its index and class were already emitted by Resolve.
  // There are three cases: a raw record as given, a named class through its table, and a class
  // without a name, which contributes only its tail.
  bool Record(const qzMissionNode& node) {
    // Comes before the table lookup, so a raw record also works for a class name that has no
    // table, and its field names are not checked.
    if (node.record) {
      Current().insert(Current().end(), node.record->begin(), node.record->end());
    } else if (!node.className.empty()) {
      auto table = kClasses.find(node.className);
      if (table == kClasses.end())
        return Fail("line " + std::to_string(node.line) + ": unknown class " + node.className);
      // Collects all names regardless of version: a misspelt field fails at once, while one that
      // belongs to another version is accepted and then skipped by Fields.
      std::set<std::string> names = {"rect", "targets"};
      for (const Field& f : table->second) names.insert(f.name);
      // The short copy's fields are checked as well, so a wrong name there also stops the full
      // copy.
      for (const auto* given : {&node.fields, &node.shortFields})
        for (const auto& field : *given)
          if (!names.count(field.first)) return Fail(node.className + " has no field " + field.first);
      if (!Fields(node, table->second)) return false;
      // The two excepted classes have rect and targets in their own tables where they need them;
      // adding the part again would write extra bytes.
      if (!kWithoutTriggerPart.count(node.className) && !Fields(node, kTriggerPart)) return false;
    }
    // Follows the content in every case, including a raw record.
    Current().insert(Current().end(), node.tail.begin(), node.tail.end());
    return true;
  }

  const qzMissionDescription& d_;
  std::string& error_;
  std::vector<Segment> segments_;
  // Holds a node's serial index from its first reference on. A name that is missing here has not
  // been defined in the output yet.
  std::map<std::string, int32_t> indexOf_;
  // Shared by definitions and nulls, counting up from 0 in output order.
  int32_t next_ = 0;
};

}  // namespace

// Parses the text, applies the short copy's values if asked, and writes the result. A parse error
// leaves out as it was, while an error during writing can leave part of the file in it.
bool WriteMission(const std::string& description, std::vector<uint8_t>& out, std::string& error, qzMissionCopy copy) {
  qzMissionDescription parsed;
  if (!ParseMissionDescription(description, parsed, error)) return false;
  // The short values replace the full ones before writing, so the writer needs no notion of the
  // two copies. Fields without a short value keep the full one.
  if (copy == qzMissionCopy::kShort)
    for (qzMissionNode& node : parsed.nodes)
      for (const auto& [name, value] : node.shortFields) node.fields[name] = value;
  out.clear();
  // A new writer for each call makes the serial indices start at 0 again.
  return Writer(parsed, error).Write(out);
}
