/*
 * Reads and writes camera mode records as small binary files and supplies the default used when a
 * file cannot be read. Loading opens a stream and hands it to ReadCamModeFile; saving builds the
 * bytes in memory first and then writes them in one call. Reader and writer must list the same
 * fields in the same order.
 */
#include "vehicles/camera/cam_mode.h"

#include <memory>
#include <string>

#include "engine/files/file_system.h"
#include "engine/files/write_stream.h"
#include "engine/log/log_hub.h"

namespace {

void RegisterNames() {
  // The static's initialiser runs once, when the first of the three record types is constructed;
  // later constructors find it done.
  static const bool registered = [] {
    for (const qzTypeRecord* record : {&qzCamModeMessage, &qzCamOrientationMessage, &qzCamModeOverrideMessage})
      qzMessageNames().Add(record->id, record->Name());
    return true;
  }();
  (void)registered;
}

void WriteVector(qzWriteStream& s, const qzVector3& v) {
  s.WriteFloat(v.x);
  s.WriteFloat(v.y);
  s.WriteFloat(v.z);
}

}  // namespace

qzCamMode::qzCamMode() { RegisterNames(); }
qzCamOrientation::qzCamOrientation() { RegisterNames(); }
qzCamModeOverride::qzCamModeOverride() { RegisterNames(); }

qzCamMode DefaultCamMode() {
  qzCamMode mode;
  mode.showTarget = 1;
  mode.rigid = 0;
  mode.fov = 1.3089970f;  // 75 degrees
  return mode;
}

bool LoadCamModeFile(qzCamMode& out, const qzWideString& path, bool logMissing) {
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path));
  return ReadCamModeFile(*stream, out, logMissing);
}

bool ReadCamModeFile(qzReadStream& stream, qzCamMode& out, bool logMissing) {
  const qzWideString& path = stream.Name();
  if (!stream.ReadTag("QZ2", 10)) {
    if (logMissing) ConsolePrintf(g_logHub, "%s is missing!", path);
    out = DefaultCamMode();
    return false;
  }
  // The fields are read into a scratch record, so a file cut short changes
  // nothing of what the caller gets but the default.
  qzCamMode read;
  stream.ReadInt();  // the version: every version has the same fields
  read.offset = stream.ReadVector();
  read.rotation.x = stream.ReadFloat();
  read.rotation.y = stream.ReadFloat();
  read.rotation.z = stream.ReadFloat();
  read.rotation.w = stream.ReadFloat();
  read.lookAt = stream.ReadVector();
  read.fov = stream.ReadFloat();
  read.showTarget = stream.ReadByte();
  read.rigid = stream.ReadByte();
  // One check after all the reads is enough, because the stream remembers that any of them ran
  // past the end.
  if (stream.Overrun()) {
    LogWarning(g_logHub, "%s is not a valid camera file%s", path, stream.Why());
    out = DefaultCamMode();
    return false;
  }
  // Replaces the whole record, including what the file does not hold: camera becomes null, mode 0
  // and obstacleTest 1. Callers that need those must set them afterwards.
  out = read;
  return true;
}

// The sizes add up to kCamFileSize: 3 for the tag, 4 for the version, 12 + 16 + 12 for offset,
// rotation and look-at, 4 for the field of view and 2 single bytes make 53. A new field changes
// that sum and the reader.
void WriteCamModeBytes(const qzCamMode& mode, std::vector<uint8_t>& out) {
  qzMemoryWriteStream s;
  s.Write("QZ2", 3);
  s.WriteInt(kCamFileVersion);
  WriteVector(s, mode.offset);
  s.WriteFloat(mode.rotation.x);
  s.WriteFloat(mode.rotation.y);
  s.WriteFloat(mode.rotation.z);
  s.WriteFloat(mode.rotation.w);
  WriteVector(s, mode.lookAt);
  s.WriteFloat(mode.fov);
  s.WriteByte(mode.showTarget);
  s.WriteByte(mode.rigid);
  out = s.Bytes();
}

bool SaveCamModeFile(const qzWideString& path, const qzCamMode& mode) {
  std::vector<uint8_t> bytes;
  WriteCamModeBytes(mode, bytes);
  std::string reason;
  if (qzSaveFile(path, bytes, &reason)) return true;
  LogWarning(g_logHub, "%s cannot be written (%hs)", path, reason);
  return false;
}
