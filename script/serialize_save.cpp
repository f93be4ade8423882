// The mission-file writer.
#include "engine/core/scene.h"
#include "engine/log/log_hub.h"
#include "script/serialize.h"
#include "script/trigger_messages.h"
#include "sys/thread.h"

namespace {

// Takes bytes and keeps none: the walk below the cut references only counts.
class qzUnwrittenStream : public qzWriteStream {
 public:
  uint32_t Tell() override { return 0; }
  void Seek(uint32_t) override {}
  void Write(const void*, int) override {}
};

}  // namespace

qzSerializeSave::qzSerializeSave() {
  static const bool registered = (qzMessageNames().Add(qzSerializeSaveMessage.id, qzSerializeSaveMessage.name), true);
  (void)registered;
}

void qzSerializeSave::SaveStream(qzWriteStream& stream, const std::vector<int32_t>& roots) {
  stream_ = &stream;
  stream.Write("QZ2", 3);
  stream.WriteInt(0);
  stream.WriteInt(kScriptFileFormat);
  stream.WriteInt(contentVersion);
  stream.WriteInt(static_cast<int32_t>(roots.size()));
  struct Call {
    qzSerializeSave* writer;
    const std::vector<int32_t>* roots;
  } call{this, &roots};
  auto write = [](void* p) {
    auto* c = static_cast<Call*>(p);
    for (int32_t root : *c->roots) c->writer->WriteObjectRef(root);
    c->writer->CountLeftOut();
  };
  if (!sysRunWithStack(kDefinitionStackBytes, write, &call)) write(&call);
  stream_ = nullptr;
}

bool qzSerializeSave::SaveFile(const qzWideString& path, const std::vector<int32_t>& roots) {
  qzMemoryWriteStream bytes;
  SaveStream(bytes, roots);
  std::string reason;
  if (qzSaveFile(path, bytes.Bytes(), &reason)) return true;
  LogWarning(g_logHub, "qzSerializeSave: %s cannot be written (%hs)", path, reason);
  return false;
}

bool qzSerializeSave::SaveObject(const qzWideString& path, int32_t id) { return SaveFile(path, {id}); }

void qzSerializeSave::WriteObjectRefList(const std::vector<int32_t>& list) {
  WriteInt(static_cast<int32_t>(list.size()));
  for (int32_t id : list) WriteObjectRef(id);
}

void qzSerializeSave::WriteObjectRef(int32_t id) {
  auto known = indexOf_.find(id);
  if (known != indexOf_.end()) {
    stream_->WriteInt(known->second);
    return;
  }
  const int32_t index = nextIndex_++;
  stream_->WriteInt(index);
  qzEntity* entity = id != 0 && scene ? scene->FindEntity(id) : nullptr;
  if (entity && depth_ >= kMaxDefinitionDepth) {
    // The reader would stop at this depth, and the stack must not go deeper:
    // the object is written as null, and what it reaches is counted after.
    cut_.push_back(id);
    entity = nullptr;
  }
  if (!entity) {
    stream_->WriteInt(0);
    return;
  }
  // Known before its record, so a reference back to it is its index alone.
  indexOf_.emplace(id, index);
  if (counting_) leftOut_.insert(id);
  stream_->WriteInt(entity->GetTypeId());
  ++depth_;
  entity->HandleMessage(qzSerializeSaveMessage.id, this, sizeof(*this), 0);
  --depth_;
}

void qzSerializeSave::CountLeftOut() {
  if (cut_.empty()) return;
  qzUnwrittenStream nowhere;
  qzWriteStream* file = stream_;
  stream_ = &nowhere;
  counting_ = true;
  // Each walk starts from the top of the stack again; one that meets the
  // limit cuts more objects, which later walks take up. An object written or
  // counted since its cut is not walked again.
  for (size_t i = 0; i < cut_.size(); ++i) {
    if (Reached(cut_[i])) continue;
    depth_ = 0;
    WriteObjectRef(cut_[i]);
  }
  depth_ = 0;
  counting_ = false;
  stream_ = file;
  if (!leftOut_.empty())
    LogWarning(g_logHub, "qzSerializeSave: %d objects nested deeper than %d are left out", LeftOut(),
               kMaxDefinitionDepth);
}

void qzSerializeSave::WriteString(const qzWideString& text) { stream_->WriteString(text); }

void qzSerializeSave::WriteVector(const qzVector3& v) {
  stream_->WriteFloat(v.x);
  stream_->WriteFloat(v.y);
  stream_->WriteFloat(v.z);
}

void qzSerializeSave::WriteQuaternion(const qzQuaternion& q) {
  stream_->WriteFloat(q.x);
  stream_->WriteFloat(q.y);
  stream_->WriteFloat(q.z);
  stream_->WriteFloat(q.w);
}
