// The mission-file writer.
#include "engine/core/scene.h"
#include "engine/log/log_hub.h"
#include "script/serialize.h"
#include "script/trigger_messages.h"
#include "sys/thread.h"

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
    // The reader would stop at this depth; the stack must not go deeper.
    LogWarning(g_logHub, "qzSerializeSave: an object nested deeper than %d is written as null", kMaxDefinitionDepth);
    entity = nullptr;
  }
  if (!entity) {
    stream_->WriteInt(0);
    return;
  }
  // Known before its record, so a reference back to it is its index alone.
  indexOf_.emplace(id, index);
  stream_->WriteInt(entity->GetTypeId());
  ++depth_;
  entity->HandleMessage(qzSerializeSaveMessage.id, this, sizeof(*this), 0);
  --depth_;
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
