// The sky and lighting set: the look of the world at one time of day. A set
// comes from a folder below "Skies" (the sky model and the ".OVS" settings
// files: flare, static and dynamic lights, fog) or is the default set of no
// folder. The world rendering reads the lights and fog every frame; the
// developer commands edit them in place and write them back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"

class qzCamera;
class qzMesh;

// 68 bytes, the same layout in the settings files.
struct qzSkyLight {
  float direction[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // a quaternion x, y, z, w
  // No file sets it in a default light: a plain white light of full strength.
  float intensity = 1.0f;
  qzColour ambient{1.0f, 1.0f, 1.0f, 1.0f};
  qzColour diffuse{1.0f, 1.0f, 1.0f, 1.0f};
  qzColour specular{1.0f, 1.0f, 1.0f, 1.0f};
};

class qzSkySet {
 public:
  static constexpr int32_t kLightingFileBytes = 235;
  static constexpr int32_t kFlareFileBytes = 19;

  // The default set: no folder, no sky model, no flare, white lights.
  qzSkySet();
  // Loads the sky model and the settings files of the folder ("Skies\Evening1").
  explicit qzSkySet(const qzWideString& folder);
  virtual ~qzSkySet();
  qzSkySet(const qzSkySet&) = delete;
  qzSkySet& operator=(const qzSkySet&) = delete;

  // The sky model at a tenth of its size, centred on the camera; nothing
  // without a model.
  virtual void DrawSky(qzCamera* camera);

  // "%s\Lighting.OVS" then "%s\DynamicLighting.OVS" into the set's folder;
  // false (and reason, when given) when one could not be saved.
  bool SaveLighting(std::string* reason = nullptr) const;
  // "%s\Flare.OVS" into the set's folder.
  bool SaveFlare(std::string* reason = nullptr) const;
  // The files' bytes as the writers save them.
  std::vector<uint8_t> LightingFileBytes(bool dynamicLights) const;
  std::vector<uint8_t> FlareFileBytes() const;

  // Static lights 0 to 2, then dynamic lights 0 to 2.
  qzSkyLight* Light(int32_t index) { return index >= 0 && index < 6 ? lightTable[index] : nullptr; }
  qzMesh* SkyMesh() const { return skyMesh_.get(); }

  qzWideString folder;
  bool flarePresent = false;
  float flareDirection[3] = {0.0f, 0.0f, 0.0f};
  qzSkyLight staticLights[3];
  qzSkyLight dynamicLights[3];
  qzSkyLight* lightTable[6] = {};
  float fogRange = 1.0f;
  qzColour fogColour{1.0f, 1.0f, 1.0f, 1.0f};
  float fogIntensity = 1.0f;
  bool carLights = false;

 private:
  void BuildLightTable();
  void LoadSkyMesh();
  void ReadSettings();

  std::unique_ptr<qzMesh> skyMesh_;
};

// Reads one ".OVS" settings file's bytes into the set, as the folder loader
// does for the file of that kind; what the fuzz target drives. kind: 0 flare,
// 1 lighting, 2 dynamic lighting. False when the file counts as missing (too
// short, untagged), so loading stops there; a file cut inside a record keeps
// what came before the record and also counts as missing from there on.
enum class qzSkyFile { Flare, Lighting, DynamicLighting };
bool ReadSkyFile(qzSkySet& set, qzSkyFile kind, const std::vector<uint8_t>& bytes, const qzWideString& name);
