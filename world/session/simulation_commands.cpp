// The developer commands on the simulation and its diagnostics: gravity, the
// step rate, motion blur, the path graphs, the texture search, the entity
// dump, and "BOOST", which every mode has.
#include "engine/core/scene.h"
#include "engine/log/log_hub.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "world/city/world_render.h"
#include "world/session/developer_tools.h"
#include "world/session/game_session.h"

namespace {

// A frame may run up to a second of steps: a higher rate would freeze the
// game in one frame.
constexpr int32_t kMostStepsPerSecond = 1000;

using SessionAction = void (*)(qzGameSession& session, const qzWideString& arguments);

class SessionCommand : public qzConsoleCommand {
 public:
  SessionCommand(const char16_t* name, SessionAction action) : qzConsoleCommand(name), action_(action) {}
  void Execute(const qzWideString& arguments) override {
    if (g_gameSession) action_(*g_gameSession, arguments);
  }

 private:
  SessionAction action_;
};

void ShowNodes(qzGameSession& session, const qzWideString& arguments) {
  session.World().showPathGraphs = ParseSwitchArgument(arguments, session.World().showPathGraphs);
}

void SetGravity(qzGameSession& session, const qzWideString& arguments) {
  float g = 0.0f;
  if (ReadFiniteArgument("SETGRAVITY", arguments, g)) session.World().Physics().SetGravity(qzVector3(0.0f, -g, 0.0f));
}

void SetStepSize(qzGameSession&, const qzWideString& arguments) {
  const int32_t rate = qzWideToInt(arguments);
  if (rate < 1 || rate > kMostStepsPerSecond) {
    ConsolePrintf(g_logHub, "SETSTEPSIZE: %d steps per second is outside 1 to %d", rate, kMostStepsPerSecond);
    return;
  }
  qzSetSimulationRate(static_cast<float>(rate));
}

void FindTexture(qzGameSession&, const qzWideString& arguments) {
  // An empty name begins every texture's name.
  if (arguments.empty()) {
    ConsolePrintf(g_logHub, "FINDTEXTURE: give the start of a texture name");
    return;
  }
  qzWideString name = arguments;
  qzWideUpper(name);
  for (const qzWideString& known : TextureSearchNames())
    if (known == name) return;
  AddTextureSearchName(name);
}

void DumpEntities(qzGameSession& session, const qzWideString&) { session.Scene()->EntityDump(); }

void SetMotionBlur(qzGameSession& session, const qzWideString& arguments) {
  // Stored straight away: blurring starts without a first whole frame.
  float value = 0.0f;
  if (ReadFiniteArgument("MOTIONBLUR", arguments, value)) session.motionBlur = value;
}

void Boost(qzGameSession&, const qzWideString&) {
  qzPlayer* player = DeveloperLocalPlayer();
  if (qzCar* car = player ? player->GetCar() : nullptr) car->GetBoost()->charge = 1.0f;
}

const struct {
  const char16_t* name;
  SessionAction action;
} kSessionCommands[] = {
    {u"SHOWNODES", &ShowNodes},
    {u"SETGRAVITY", &SetGravity},
    {u"SETSTEPSIZE", &SetStepSize},
    {u"FINDTEXTURE", &FindTexture},
    {u"ENTITYDUMP", &DumpEntities},
    {u"MOTIONBLUR", &SetMotionBlur},
    {u"BOOST", &Boost},
};

}  // namespace

std::unique_ptr<qzConsoleCommand> MakeSimulationCommand(const char16_t* name) {
  const qzWideString wanted = name;
  for (const auto& entry : kSessionCommands)
    if (wanted == entry.name) return std::make_unique<SessionCommand>(entry.name, entry.action);
  return nullptr;
}
