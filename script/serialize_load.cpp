// The mission-file reader. A file is untrusted: every count is checked
// against the bytes left before anything is sized by it, nesting is bounded,
// and the first fault stops the load, keeping what was made until then.
#include <cstring>

#include "engine/core/scene.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "script/serialize.h"
#include "script/trigger.h"
#include "sys/thread.h"

// The static initialiser runs once per process, so the message name is added a single time however
// many readers are made.
qzSerializeLoad::qzSerializeLoad() {
  static const bool registered = (qzMessageNames().Add(qzSerializeLoadMessage.id, qzSerializeLoadMessage.name), true);
  (void)registered;
}

// emplace leaves an existing entry alone, which is what makes the first registration win.
void qzSerializeLoad::RegisterFactory(qzNodeFactory* factory) { factories_.emplace(factory->ClassId(), factory); }

void qzSerializeLoad::LoadFile(const qzWideString& path, std::vector<int32_t>& roots, bool fullLoad) {
  // The stream belongs to this call. A missing file is recognised in LoadStream by its negative
  // size, not by a null pointer.
  qzReadStream* stream = qzFileSystem::Open(path);
  LoadStream(*stream, roots, fullLoad);
  delete stream;
}

void qzSerializeLoad::LoadStream(qzReadStream& stream, std::vector<int32_t>& roots, bool fullLoad) {
  fullLoad_ = fullLoad;
  stopped_ = false;
  stopReason_ = qzRefusal();
  depth_ = 0;
  // Missing, too short for the header, or another kind of file: refused
  // quietly, but the reader's owner may still say why.
  auto refuse = [this](int32_t at, const char* why, auto... numbers) {
    stopped_ = true;
    stopReason_.Note(at, why, numbers...);
  };
  // These early refusals come before stream_ is set, so they only mark the load as stopped and
  // note the reason; Stop would need the stream.
  if (stream.Size() < 0) return refuse(-1, "the file is missing");
  if (stream.Size() < kScriptHeaderSize)
    return refuse(-1, "the file holds %d bytes, fewer than a mission's header", stream.Size());
  char magic[3];
  if (stream.Read(magic, 3) != 3 || std::memcmp(magic, "QZ2", 3) != 0)
    return refuse(0, "the file does not begin with QZ2");
  stream.ReadInt();  // written 0, not checked
  const int32_t format = stream.ReadInt();
  contentVersion_ = stream.ReadInt();
  if (format != kScriptFileFormat) {
    ConsolePrintf(g_logHub, "%s is not a serialisation dump", stream.Name());
    // The format number stands at byte 7, after 3 bytes of magic and the 4-byte unchecked word.
    return refuse(7, "the file's format is %d, not a serialisation dump's", format);
  }
  stream_ = &stream;
  struct Call {
    qzSerializeLoad* reader;
    std::vector<int32_t>* roots;
  } call{this, &roots};
  auto read = [](void* p) {
    auto* c = static_cast<Call*>(p);
    c->reader->ReadRoots(*c->roots);
  };
  // When no thread with the large stack can be had, the same read runs on the caller's own stack.
  if (!sysRunWithStack(kDefinitionStackBytes, read, &call)) read(&call);
  if (stopped_) stopReason_ = stream.Refusal();
  stream_ = nullptr;
}

void qzSerializeLoad::ReadRoots(std::vector<int32_t>& roots) {
  // A root takes at least 4 bytes, the index of an object already known, so the count is checked
  // against that minimum.
  const int32_t count = ReadCount(4);
  const size_t first = roots.size();
  // Sized before reading, so roots that a stopped load never reaches stay 0 and the list still has
  // one entry per root.
  roots.resize(first + static_cast<size_t>(count), 0);
  for (size_t i = first; i < roots.size(); ++i) ReadObjectRef(roots[i]);
  if (stream_->Overrun()) StopRefused();
}

void qzSerializeLoad::Stop() {
  stopped_ = true;
  // Moving to the end leaves no bytes, so handlers still unwinding from nested records cannot read
  // on from a wrong place.
  stream_->Seek(0, 2);
}

void qzSerializeLoad::StopRefused() {
  if (stopped_) return;
  LogWarning(g_logHub, "qzSerializeLoad: %s stops loading%s", stream_->Name(), stream_->Why());
  Stop();
}

int32_t qzSerializeLoad::ReadCount(int32_t bytesPerItem) {
  const int32_t count = stream_->ReadInt();
  if (stopped_) return 0;
  if (stream_->Overrun()) {
    StopRefused();
    return 0;
  }
  if (count < 0) {
    stream_->Refuse("the count %d is negative", count);
    StopRefused();
    return 0;
  }
  // Widened to 64 bits because the product can exceed 32. With 30 bytes left, a count of 10 at 4
  // bytes each needs 40 and is refused before the caller sizes anything by it.
  if (static_cast<int64_t>(count) * bytesPerItem > stream_->Remaining()) {
    stream_->Refuse("a count of %d cannot fit in the %d bytes left", count, stream_->Remaining());
    StopRefused();
    return 0;
  }
  return count;
}

// A reference is an index, followed by a class ID and a record only where the index is new. If
// index 5 comes with a class ID, an object is made and 5 is remembered; a later 5 stands alone and
// yields the same entity ID.
void qzSerializeLoad::ReadObjectRef(int32_t& out) {
  if (stopped_) return;
  const int32_t index = stream_->ReadInt();
  auto known = idOf_.find(index);
  if (known != idOf_.end() && !stream_->Overrun()) {
    out = known->second;
    return;
  }
  const int32_t classId = stream_->ReadInt();
  if (stream_->Overrun()) {
    StopRefused();
    return;
  }
  // The index of a null is not remembered, so every null reference carries its own class ID of 0.
  if (classId == 0) {
    out = 0;
    return;
  }
  auto factory = factories_.find(classId);
  if (factory == factories_.end()) {
    LogWarning(g_logHub, "Unknown ClassID while reading %s", stream_->Name());
    stream_->Refuse("the class ID %d names no node class", classId);
    // Stop rather than StopRefused, since the warning has just been logged and a second line would
    // repeat it.
    Stop();
    return;
  }
  if (depth_ >= kMaxDefinitionDepth) {
    stream_->Refuse("definitions nest deeper than %d", kMaxDefinitionDepth);
    StopRefused();
    return;
  }
  // The index maps to the new ID before the record is read, so references
  // back to the object from inside it resolve.
  const int32_t id = scene->NewId();
  out = id;
  idOf_[index] = id;
  qzEntity* entity = factory->second->Create();
  if (!entity) return;
  scene->Add(entity, id);
  ++depth_;
  // The object reads its own fields here and may call ReadObjectRef for others, which is the
  // recursion that depth_ bounds.
  entity->HandleMessage(qzSerializeLoadMessage.id, this, sizeof(*this), 0);
  --depth_;
  if (stream_->Overrun()) StopRefused();
  // Sent after the record is read, so the object has its fields by then, and objects defined
  // inside it have had theirs first. It is sent even when the load stopped within the record.
  entity->HandleMessage(qzSceneAddMessage.id, &g_noMessageData, 1, 0);
}

void qzSerializeLoad::ReadObjectRefList(std::vector<int32_t>& list) {
  const int32_t count = ReadCount(4);
  // Entries start as 0, so references that a stopped load cannot resolve stay null.
  list.assign(static_cast<size_t>(count), 0);
  for (int32_t& entry : list) ReadObjectRef(entry);
}

void qzSerializeLoad::ReadString(qzWideString& out) {
  out.clear();
  const int32_t count = ReadCount(1);
  // Covers an empty string and a refused count alike; either way the text is left empty.
  if (count == 0) return;
  std::string bytes(static_cast<size_t>(count), '\0');
  stream_->Read(bytes.data(), count);
  out.resize(bytes.size());
  // Each byte widens to the character of the same value.
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
}

qzVector3 qzSerializeLoad::ReadVector() {
  qzVector3 v;
  v.x = stream_->ReadFloat();
  v.y = stream_->ReadFloat();
  v.z = stream_->ReadFloat();
  return v;
}

qzQuaternion qzSerializeLoad::ReadQuaternion() {
  qzQuaternion q;
  q.x = stream_->ReadFloat();
  q.y = stream_->ReadFloat();
  q.z = stream_->ReadFloat();
  q.w = stream_->ReadFloat();
  return q;
}
