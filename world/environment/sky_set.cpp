/*
 * Loads, draws and saves one sky set. The folder constructor loads the sky model, then reads the
 * flare, static light and dynamic light files in that order, and the first one that fails ends the
 * reading, so later settings keep their defaults. ReadSkyFile writes straight into the set through
 * a cursor over the file's bytes. The two byte builders mirror that layout, so a change to a
 * record has to be made on both the reading and the writing side.
 */
#include "world/environment/sky_set.h"

#include <cstring>

#include "engine/files/file_system.h"
#include "engine/files/read_stream.h"
#include "engine/files/resource_factory.h"
#include "engine/files/write_stream.h"
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kTagBytes = 3;
// Shorter files count as missing, like untagged ones.
constexpr int32_t kShortestFile = 10;
// Seventeen floats: four of direction, one of intensity and three colours of four.
constexpr int32_t kLightBytes = 68;
// Six floats: the range, a colour of four and the intensity.
constexpr int32_t kFogBytes = 24;
// Stands where the lighting files have their version; ReadSkyFile reads past it without testing
// it.
constexpr int32_t kFlareMark = 0x10000000;

// Reads little-endian fields from a file's bytes; a field past the end
// leaves its target alone and reports false.
class OvsCursor {
 public:
  OvsCursor(const std::vector<uint8_t>& bytes, size_t at) : bytes_(bytes), at_(at) {}
  // The first test keeps the unsigned subtraction from wrapping round.
  bool Has(size_t n) const { return at_ <= bytes_.size() && bytes_.size() - at_ >= n; }
  // Does no bounds check of its own: callers must have asked Has for the bytes first.
  uint32_t Bits() {
    const uint32_t bits = static_cast<uint32_t>(bytes_[at_]) | static_cast<uint32_t>(bytes_[at_ + 1]) << 8 |
                          static_cast<uint32_t>(bytes_[at_ + 2]) << 16 | static_cast<uint32_t>(bytes_[at_ + 3]) << 24;
    at_ += 4;
    return bits;
  }
  float Float() {
    const uint32_t bits = Bits();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  int32_t Int() { return static_cast<int32_t>(Bits()); }
  void Colour(qzColour& c) {
    c.r = Float();
    c.g = Float();
    c.b = Float();
    c.a = Float();
  }
  // A whole light or nothing.
  bool Light(qzSkyLight& light) {
    if (!Has(kLightBytes)) return false;
    for (float& d : light.direction) d = Float();
    light.intensity = Float();
    Colour(light.ambient);
    Colour(light.diffuse);
    Colour(light.specular);
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_;
};

void WriteColour(qzWriteStream& out, const qzColour& c) {
  out.WriteFloat(c.r);
  out.WriteFloat(c.g);
  out.WriteFloat(c.b);
  out.WriteFloat(c.a);
}

void WriteLight(qzWriteStream& out, const qzSkyLight& light) {
  for (float d : light.direction) out.WriteFloat(d);
  out.WriteFloat(light.intensity);
  WriteColour(out, light.ambient);
  WriteColour(out, light.diffuse);
  WriteColour(out, light.specular);
}

void WriteTag(qzWriteStream& out) { out.Write("QZ2", kTagBytes); }

// The file's bytes, or none when no source has it.
std::vector<uint8_t> ReadWholeFile(const qzWideString& path) {
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path));
  std::vector<uint8_t> bytes;
  if (stream->Size() <= 0) return bytes;
  bytes.resize(static_cast<size_t>(stream->Size()));
  const int32_t got = stream->Read(bytes.data(), stream->Size());
  // A short read trims the buffer, so no zero padding is taken for file data.
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

bool Cut(const qzWideString& name, const char* record) {
  LogWarning(g_logHub, "%s ends inside the %s: the rest of the sky settings keep their defaults", name, record);
  return false;
}

}  // namespace

bool ReadSkyFile(qzSkySet& set, qzSkyFile kind, const std::vector<uint8_t>& bytes, const qzWideString& name) {
  // The size test comes first, so the tag compare stays inside the buffer; the empty result for an
  // absent file fails here too.
  if (bytes.size() < static_cast<size_t>(kShortestFile) || std::memcmp(bytes.data(), "QZ2", kTagBytes) != 0)
    return false;
  // The int32 after the tag fits in every file of ten bytes or more.
  OvsCursor in(bytes, kTagBytes);
  const int32_t version = in.Int();
  switch (kind) {
    case qzSkyFile::Flare:
      if (!in.Has(12)) return Cut(name, "flare direction");
      set.flarePresent = true;
      for (float& d : set.flareDirection) d = in.Float();
      return true;
    case qzSkyFile::Lighting:
      // Lights go into the set one by one. A file of 100 bytes has 93 after the tag and version:
      // the first light takes 68, and the remaining 25 are too few for the second, which keeps its
      // values along with the third.
      for (qzSkyLight& light : set.staticLights)
        if (!in.Light(light)) return Cut(name, "lights");
      // Other versions leave the fog at its defaults but still count as read, so the dynamic
      // lights are loaded next.
      if (version != 1) return true;
      if (!in.Has(kFogBytes)) return Cut(name, "fog");
      set.fogRange = in.Float();
      in.Colour(set.fogColour);
      set.fogIntensity = in.Float();
      return true;
    case qzSkyFile::DynamicLighting:
      for (qzSkyLight& light : set.dynamicLights)
        if (!in.Light(light)) return Cut(name, "lights");
      return true;
  }
  return false;
}

qzSkySet::qzSkySet() { BuildLightTable(); }

qzSkySet::qzSkySet(const qzWideString& setFolder) : folder(setFolder) {
  LoadSkyMesh();
  ReadSettings();
  BuildLightTable();
}

// Defined here because the header only declares qzMesh, and deleting the model needs the whole
// type.
qzSkySet::~qzSkySet() = default;

void qzSkySet::LoadSkyMesh() {
  ResourceFactory& textures = qzTextureFactory();
  // The model's path is the same for every set. The set's folder is among the texture folders only
  // while the model loads, so it does not affect later texture loads.
  textures.AddFolder(folder);
  skyMesh_ = std::make_unique<qzMesh>(u"Models\\Sky.QZM", u"");
  textures.RemoveFolder(folder);
  if (g_gameSession) skyMesh_->SetParent(&g_gameSession->World());
}

void qzSkySet::ReadSettings() {
  flareDirection[0] = flareDirection[1] = 0.0f;
  flareDirection[2] = -1.0f;
  const qzWideString flare = folder + u"\\Flare.OVS";
  if (!ReadSkyFile(*this, qzSkyFile::Flare, ReadWholeFile(flare), flare)) {
    flarePresent = false;
    flareDirection[0] = flareDirection[1] = 0.0f;
    flareDirection[2] = -1.0f;
    // Without a usable flare file neither light file is read and carLights stays false.
    return;
  }
  const qzWideString lighting = folder + u"\\Lighting.OVS";
  if (!ReadSkyFile(*this, qzSkyFile::Lighting, ReadWholeFile(lighting), lighting)) return;
  const qzWideString dynamic = folder + u"\\DynamicLighting.OVS";
  if (!ReadSkyFile(*this, qzSkyFile::DynamicLighting, ReadWholeFile(dynamic), dynamic)) return;
  // Only the file's presence counts; its contents are not read.
  carLights = qzFileSystem::Exists(folder + u"\\CarLights.OVS");
}

// The table points into this very object, so a memberwise copy would edit the lights of its
// source; copying is deleted in the header.
void qzSkySet::BuildLightTable() {
  for (int i = 0; i < 3; ++i) {
    lightTable[i] = &staticLights[i];
    lightTable[i + 3] = &dynamicLights[i];
  }
}

void qzSkySet::DrawSky(qzCamera* camera) {
  if (!skyMesh_ || !camera) return;
  qzMatrix m = qzMatrix::Identity;
  m.Scale(qzVector3(0.1f, 0.1f, 0.1f));
  // Moving after scaling keeps the camera's position itself from shrinking to a tenth.
  m.Translate(camera->Position());
  skyMesh_->Render(m, 0, 0);
}

std::vector<uint8_t> qzSkySet::LightingFileBytes(bool dynamic) const {
  qzMemoryWriteStream out;
  WriteTag(out);
  out.WriteInt(1);
  for (const qzSkyLight& light : dynamic ? dynamicLights : staticLights) WriteLight(out, light);
  // Both files get the fog, which makes 3 + 4 + 3 * 68 + 24 = 235 bytes, but reading takes it from
  // the static file only.
  out.WriteFloat(fogRange);
  WriteColour(out, fogColour);
  out.WriteFloat(fogIntensity);
  return out.Bytes();
}

std::vector<uint8_t> qzSkySet::FlareFileBytes() const {
  qzMemoryWriteStream out;
  WriteTag(out);
  out.WriteInt(kFlareMark);
  for (float d : flareDirection) out.WriteFloat(d);
  return out.Bytes();
}

// When the first save fails the second is not tried; when only the second fails, the new static
// file stays on disk.
bool qzSkySet::SaveLighting(std::string* reason) const {
  return qzSaveFile(folder + u"\\Lighting.OVS", LightingFileBytes(false), reason) &&
         qzSaveFile(folder + u"\\DynamicLighting.OVS", LightingFileBytes(true), reason);
}

bool qzSkySet::SaveFlare(std::string* reason) const {
  return qzSaveFile(folder + u"\\Flare.OVS", FlareFileBytes(), reason);
}
