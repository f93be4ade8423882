// The developer commands on the current sky and lighting set: fog, the light
// chosen with "SETLIGHT" and its colours, the lens flare, and the saving of
// the set's ".OVS" files into its folder. Without a set they say so and
// change nothing.
#include <string>

#include "engine/files/write_stream.h"
#include "engine/log/log_hub.h"
#include "world/environment/sky_set.h"
#include "world/session/developer_tools.h"

namespace {

// Colours and light intensities are typed and printed on a scale of 255 but stored as fractions of
// it. The division does not clamp, so 510 is stored as 2.
constexpr float kByte = 255.0f;
constexpr int32_t kLightCount = 6;

using SkyAction = void (*)(const char* name, qzSkySet& set, const qzWideString& arguments);

// A command on the set, which must be there.
class SkyCommand : public qzConsoleCommand {
 public:
  SkyCommand(const char16_t* name, SkyAction action)
      : qzConsoleCommand(name), name_(qzWideToUtf8(name)), action_(action) {}
  // The set is looked up at each execution, so the command holds no pointer to it and an action
  // can rely on the reference it gets.
  void Execute(const qzWideString& arguments) override {
    qzSkySet* set = DeveloperSkySet();
    if (!set) {
      ConsolePrintf(g_logHub, "%hs: no sky and lighting set is loaded", name_);
      return;
    }
    action_(name_.c_str(), *set, arguments);
  }

 private:
  // Owns the text whose pointer each action receives as its message prefix.
  std::string name_;
  SkyAction action_;
};

// The selected light's colour channel or intensity = v / 255.
template <int Colour, int Channel>
void SetLightValue(const char*, qzSkySet& set, const qzWideString& arguments) {
  // The light is the one SETLIGHT chose last; when the set has none for that index, nothing
  // changes.
  qzSkyLight* light = set.Light(qzSelectedLight);
  if (!light) return;
  const float value = static_cast<float>(qzWideToInt(arguments)) / kByte;
  // A negative Colour means the intensity, and Channel then plays no part. Otherwise 0, 1 and 2
  // pick ambient, diffuse and specular.
  if (Colour < 0) {
    light->intensity = value;
    return;
  }
  qzColour& colour = Colour == 0 ? light->ambient : Colour == 1 ? light->diffuse : light->specular;
  (Channel == 0 ? colour.r : Channel == 1 ? colour.g : colour.b) = value;
}

// Fields 1 to 3 are colour channels and are divided by 255, while the range and the intensity are
// stored as typed: FOGR 51 stores 0.2, FOGINT 51 stores 51. An argument that cannot be read leaves
// the fog as it was.
template <int Field>
void SetFogValue(const char* name, qzSkySet& set, const qzWideString& arguments) {
  float value = 0.0f;
  if (!ReadFiniteArgument(name, arguments, value)) return;
  switch (Field) {
    case 0: set.fogRange = value; break;
    case 1: set.fogColour.r = value / kByte; break;
    case 2: set.fogColour.g = value / kByte; break;
    case 3: set.fogColour.b = value / kByte; break;
    default: set.fogIntensity = value; break;
  }
}

void SetLight(const char* name, qzSkySet& set, const qzWideString& arguments) {
  const int32_t number = qzWideToInt(arguments);
  // Checked before the selection is written, so a number that is too high keeps the light chosen
  // earlier.
  if (number > kLightCount) {
    ConsolePrintf(g_logHub, "%hs: there is no light %d; the set has lights 1 to %d", name, number, kLightCount);
    return;
  }
  // Numbers from 1; anything below picks the first light.
  qzSelectedLight = number <= 1 ? 0 : number - 1;
  // The rest only prints the light's present values, scaled back to the numbers the commands take:
  // an intensity set with 128 shows as 128.
  const qzSkyLight& light = *set.Light(qzSelectedLight);
  const int32_t shown = qzSelectedLight + 1;
  ConsolePrintf(g_logHub, "Light %d Intensity: %.0f", shown, light.intensity * kByte);
  // The formats share one call below, so each must take the light number and then three
  // floating-point values.
  const struct {
    const char* format;
    const qzColour& colour;
  } lines[] = {{"Light %d Ambient: %.0f, %.0f, %.0f", light.ambient},
               {"Light %d Diffuse: %.0f, %.0f, %.0f", light.diffuse},
               {"Light %d Specular: %.0f, %.0f, %.0f", light.specular}};
  for (const auto& line : lines)
    ConsolePrintf(g_logHub, line.format, shown, line.colour.r * kByte, line.colour.g * kByte, line.colour.b * kByte);
}

// Marks the set as having a flare as well, even if it had none before. No command in this file
// clears either flag.
void SwitchFlareEditing(const char*, qzSkySet& set, const qzWideString&) {
  qzFlareEdit = true;
  set.flarePresent = true;
}

// Saves one file of the set into its folder; false, with a line naming the
// file, when it cannot be written.
bool Save(const char* name, const qzSkySet& set, const char16_t* file, const std::vector<uint8_t>& bytes) {
  // The folder is stored without a trailing backslash, so one is added here.
  const qzWideString path = set.folder + u"\\" + file;
  std::string reason;
  if (qzSaveFile(path, bytes, &reason)) return true;
  ConsolePrintf(g_logHub, "%hs: %s cannot be written (%hs)", name, path, reason);
  return false;
}

// The default set has no folder to write into.
bool HasFolder(const char* name, const qzSkySet& set) {
  if (!set.folder.empty()) return true;
  ConsolePrintf(g_logHub, "%hs: the sky and lighting set has no folder", name);
  return false;
}

void SaveLighting(const char* name, qzSkySet& set, const qzWideString&) {
  if (!HasFolder(name, set)) return;
  // The second file is tried only after the first was written, so a folder that refuses files
  // gives one message instead of two.
  if (Save(name, set, u"Lighting.OVS", set.LightingFileBytes(false)))
    Save(name, set, u"DynamicLighting.OVS", set.LightingFileBytes(true));
}

// The folder is checked first; without one, no file bytes are built.
void SaveFlare(const char* name, qzSkySet& set, const qzWideString&) {
  if (HasFolder(name, set)) Save(name, set, u"Flare.OVS", set.FlareFileBytes());
}

// Kept out of the table because it needs no set: it derives straight from the console command and
// raises its flag even when no set is loaded.
class LightEditCommand : public qzConsoleCommand {
 public:
  LightEditCommand() : qzConsoleCommand(u"LIGHTEDIT") {}
  void Execute(const qzWideString&) override { qzLightEdit = true; }
};

// Pairs each console name with its action; the template arguments choose the field to write. A new
// command on the set needs only a row here, as MakeLightingCommand searches this table.
const struct {
  const char16_t* name;
  SkyAction action;
} kSkyCommands[] = {
    {u"FOGRANGE", &SetFogValue<0>},       {u"FOGR", &SetFogValue<1>},
    {u"FOGG", &SetFogValue<2>},           {u"FOGB", &SetFogValue<3>},
    {u"FOGINT", &SetFogValue<4>},         {u"LENSFLARE", &SwitchFlareEditing},
    {u"FLARESAVE", &SaveFlare},           {u"SETLIGHT", &SetLight},
    {u"AMBIENTR", &SetLightValue<0, 0>},  {u"AMBIENTG", &SetLightValue<0, 1>},
    {u"AMBIENTB", &SetLightValue<0, 2>},  {u"DIFFUSER", &SetLightValue<1, 0>},
    {u"DIFFUSEG", &SetLightValue<1, 1>},  {u"DIFFUSEB", &SetLightValue<1, 2>},
    {u"SPECULARR", &SetLightValue<2, 0>}, {u"SPECULARG", &SetLightValue<2, 1>},
    {u"SPECULARB", &SetLightValue<2, 2>}, {u"SETINT", &SetLightValue<-1, 0>},
    {u"SAVELIGHT", &SaveLighting},
};

}  // namespace

// Names must match exactly, including upper case. Each call makes a new command that the caller
// owns, and a name not known here gives null.
std::unique_ptr<qzConsoleCommand> MakeLightingCommand(const char16_t* name) {
  const qzWideString wanted = name;
  if (wanted == u"LIGHTEDIT") return std::make_unique<LightEditCommand>();
  for (const auto& entry : kSkyCommands)
    if (wanted == entry.name) return std::make_unique<SkyCommand>(entry.name, entry.action);
  return nullptr;
}
