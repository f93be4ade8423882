// A game folder for the settings tests, with the settings object and the
// option values emptied before and after, the construct description of the
// file (config_ovs.py) at hand, and the file's bytes read and written.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/files/folder_source.h"
#include "frontend/option_values.h"
#include "frontend/settings.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/support/command_output.h"

inline void ResetSettings() {
  g_settings = qzSettings();
  for (qzIntOptionValue* v : {&displayMode, &textureDetail, &shaderDetail, &motionBlur, &environmentMapEveryFrame,
                              &carReflections, &gammaFloor, &gammaContrast})
    v->value = 0;
  effectsVolume.value = 0.0f;
  musicVolume.value = 0.0f;
  SetDisplayModeTexts({});
}

// The construct description of the file, run by Debian's python3.
inline std::string ConfigOvsCommand() {
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  return std::string("/usr/bin/python3 '") + (source ? source : ".") + "/tests/frontend/config_ovs.py'";
}

class SettingsTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    qzFileSystem::AddSource(new qzFolderSource);
    ResetSettings();
    SetDisplayModeTexts({u"800*600@16", u"800*600@32", u"1024*768@32"});
  }
  void TearDown() override {
    ResetSettings();
    GameFolderTest::TearDown();
  }

  static std::string ConfigOvs() { return ConfigOvsCommand(); }
  // Writes fixture v1 or v2 to the path (below the game folder).
  void MakeFixture(const std::string& version, const std::string& path) {
    Run("mkdir -p \"$(dirname '" + path + "')\" && " + ConfigOvs() + " fixture " + version + " '" + path + "'");
  }
  // The description's reading of a file as JSON; empty when it refuses it.
  std::string Parse(const std::string& path) {
    std::string out;
    return ReadCommandOutput(ConfigOvs() + " parse '" + Path(path) + "' 2>/dev/null", &out) ? out : std::string();
  }
  std::string Bytes(const std::string& path) { return ReadFileBytes(Path(path)); }
  bool Exists(const std::string& path) { return std::filesystem::exists(Path(path)); }
};
