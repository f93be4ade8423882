// Mission files (".qzScript"): serialisation dumps of object graphs. The
// writer turns the entities reachable from a list of roots into a file; the
// reader creates fresh objects from one in a scene. Neither knows a node
// class: each object writes and reads its own fields when it receives
// qzSerializeSave or qzSerializeLoad with the writer or reader as payload.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/files/read_stream.h"
#include "engine/files/refusal.h"
#include "engine/files/write_stream.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

class qzNodeFactory;
class qzScene;

// Files start "QZ2", an unchecked word, the format number, the content
// version and the root count.
constexpr int32_t kScriptFileFormat = 5;
constexpr int32_t kScriptHeaderSize = 19;
// The content version the mission editor writes; the reader takes any.
constexpr int32_t kScriptContentVersion = 35;
// Objects defined inside one another deeper than this end the load (and the
// save): each level is a nested call.
constexpr int32_t kMaxDefinitionDepth = 4096;
// Loads and saves run on a thread whose stack holds that many levels (a level
// takes about 1 KB under AddressSanitizer), whatever stack the caller has
// left; the caller waits.
constexpr size_t kDefinitionStackBytes = static_cast<size_t>(kMaxDefinitionDepth) * 4096;

class qzSerializeSave {
 public:
  qzSerializeSave();

  // Writes the file whole (see qzSaveFile) and reports whether it was
  // written; a failure is logged with the path.
  bool SaveFile(const qzWideString& path, const std::vector<int32_t>& roots);
  bool SaveObject(const qzWideString& path, int32_t id);
  // The same bytes into a stream.
  void SaveStream(qzWriteStream& stream, const std::vector<int32_t>& roots);

  // A reference: its serial index, and the object inline the first time.
  void WriteObjectRef(int32_t id);
  // A count followed by a reference for each ID, as ReadObjectRefList reads.
  void WriteObjectRefList(const std::vector<int32_t>& list);
  // A count, then the low byte of each character.
  void WriteString(const qzWideString& text);

  void WriteByte(uint8_t value) { stream_->WriteByte(value); }
  void WriteInt(int32_t value) { stream_->WriteInt(value); }
  void WriteFloat(float value) { stream_->WriteFloat(value); }
  void WriteVector(const qzVector3& v);
  void WriteQuaternion(const qzQuaternion& q);
  qzWriteStream* Stream() const { return stream_; }

  // After a save: whether the roots reach the entity, written or left out.
  bool Reached(int32_t id) const { return indexOf_.count(id) != 0; }
  // After a save: how many objects the roots reach only deeper than the
  // reader's nesting limit. The first of them on each path is written as a
  // null reference; none of them is in the file.
  int32_t LeftOut() const { return static_cast<int32_t>(leftOut_.size()); }

  qzScene* scene = nullptr;
  int32_t contentVersion = kScriptContentVersion;

 private:
  // Walks what lies below the cut references into no file, so that LeftOut
  // counts each object the file lacks once.
  void CountLeftOut();

  std::map<int32_t, int32_t> indexOf_;  // entity ID -> serial index
  int32_t nextIndex_ = 0;
  qzWriteStream* stream_ = nullptr;
  int32_t depth_ = 0;
  std::vector<int32_t> cut_;  // written as null at the nesting limit
  std::set<int32_t> leftOut_;
  bool counting_ = false;
};

class qzSerializeLoad {
 public:
  qzSerializeLoad();

  // The first factory registered for a class ID wins.
  void RegisterFactory(qzNodeFactory* factory);
  // Appends one entity ID per root (0 for a root that is null or could not
  // be made). A missing, short or foreign file yields no roots.
  void LoadFile(const qzWideString& path, std::vector<int32_t>& roots, bool fullLoad);
  void LoadStream(qzReadStream& stream, std::vector<int32_t>& roots, bool fullLoad);

  // Reads a reference and creates the object it defines; out gets the new
  // entity ID, 0 for null, and is left alone when nothing can be made.
  void ReadObjectRef(int32_t& out);
  void ReadString(qzWideString& out);
  // A count of items of at least bytesPerItem bytes each. One that is
  // negative or cannot fit in the bytes left stops the load and gives 0.
  int32_t ReadCount(int32_t bytesPerItem);
  // A count followed by that many references, replacing the list.
  void ReadObjectRefList(std::vector<int32_t>& list);

  uint8_t ReadByte() { return stream_->ReadByte(); }
  int32_t ReadInt() { return stream_->ReadInt(); }
  float ReadFloat() { return stream_->ReadFloat(); }
  qzVector3 ReadVector();
  qzQuaternion ReadQuaternion();
  qzReadStream* Stream() const { return stream_; }

  int32_t ContentVersion() const { return contentVersion_; }
  bool FullLoad() const { return fullLoad_; }
  // Set once the load has stopped on bad data, or found no mission in the
  // file (missing, too short, another kind or format); what was made stays.
  bool Stopped() const { return stopped_; }
  // Why and at which byte the last load stopped; nothing when it read the
  // file whole.
  const qzRefusal& StopReason() const { return stopReason_; }
  // Ends the load, quietly, once the record being read is done: a record
  // that leaves part of itself unread (a start trigger's links in a header
  // load) leaves no place to read on from, as records carry no length. What
  // was made stays; later references, roots among them, make nothing.
  void EndAfterThisRecord() { Stop(); }

  qzScene* scene = nullptr;

 private:
  void ReadRoots(std::vector<int32_t>& roots);
  // Ends the load: later reads find no bytes and references make nothing.
  void Stop();
  // Stops with the one line that says why and where (the stream's refusal:
  // a bad count, the nesting limit, or the file ending early), unless the
  // load has stopped already.
  void StopRefused();

  std::map<int32_t, qzNodeFactory*> factories_;  // class ID -> factory
  std::map<int32_t, int32_t> idOf_;              // serial index -> entity ID
  bool fullLoad_ = false;
  qzReadStream* stream_ = nullptr;
  int32_t contentVersion_ = 0;
  int32_t depth_ = 0;
  bool stopped_ = false;
  qzRefusal stopReason_;
};
