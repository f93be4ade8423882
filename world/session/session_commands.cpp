// The developer commands the session carries, in the order it registers
// them ("BOOST" in every mode, the rest in test mode).
#include <memory>

#include "editor/editor_app.h"
#include "engine/core/command_line.h"
#include "world/session/developer_tools.h"
#include "world/session/game_session.h"

namespace {

// AddCommands walks a table of these rows, passes over those the current mode does not allow, and
// calls each remaining row's maker with the row's own name. One maker serves many names and uses
// the name to choose what it builds. The session then owns the command and registers it.
struct DeveloperCommand {
  const char16_t* name;
  bool everyMode;
  std::unique_ptr<qzConsoleCommand> (*make)(const char16_t* name);
};

// The name is ignored, since this maker builds one kind of command; the parameter is there to fit
// the table's function type.
std::unique_ptr<qzConsoleCommand> MakeEditorCommand(const char16_t*) {
  return std::make_unique<qzMissionEditorCommand>();
}

const DeveloperCommand kDeveloperCommands[] = {
    {u"MISSIONEDITOR", false, &MakeEditorCommand},   {u"ENTITYDUMP", false, &MakeSimulationCommand},
    {u"FOGRANGE", false, &MakeLightingCommand},      {u"FOGR", false, &MakeLightingCommand},
    {u"FOGG", false, &MakeLightingCommand},          {u"FOGB", false, &MakeLightingCommand},
    {u"FOGINT", false, &MakeLightingCommand},        {u"MOTIONBLUR", false, &MakeSimulationCommand},
    {u"FINDTEXTURE", false, &MakeSimulationCommand}, {u"SETSTEPSIZE", false, &MakeSimulationCommand},
    {u"LENSFLARE", false, &MakeLightingCommand},     {u"FLARESAVE", false, &MakeLightingCommand},
    {u"SETGRAVITY", false, &MakeSimulationCommand},  {u"CAMEDIT", false, &MakeCameraCommand},
    {u"CAMSETVIEWCAR", false, &MakeCameraCommand},   {u"CAMSETATTACHED", false, &MakeCameraCommand},
    {u"SAVECAM", false, &MakeCameraCommand},         {u"LIGHTEDIT", false, &MakeLightingCommand},
    {u"SETLIGHT", false, &MakeLightingCommand},      {u"AMBIENTR", false, &MakeLightingCommand},
    {u"AMBIENTG", false, &MakeLightingCommand},      {u"AMBIENTB", false, &MakeLightingCommand},
    {u"DIFFUSER", false, &MakeLightingCommand},      {u"DIFFUSEG", false, &MakeLightingCommand},
    {u"DIFFUSEB", false, &MakeLightingCommand},      {u"SPECULARR", false, &MakeLightingCommand},
    {u"SPECULARG", false, &MakeLightingCommand},     {u"SPECULARB", false, &MakeLightingCommand},
    {u"SETINT", false, &MakeLightingCommand},        {u"SAVELIGHT", false, &MakeLightingCommand},
    {u"TELEPORT", false, &MakeCameraCommand},        {u"CAMLOC", false, &MakeCameraCommand},
    {u"CAMFIX", false, &MakeCameraCommand},          {u"SHOWNODES", false, &MakeSimulationCommand},
    {u"BOOST", true, &MakeSimulationCommand},
};

}  // namespace

void qzGameSession::AddCommands() {
  for (const DeveloperCommand& entry : kDeveloperCommands) {
    // Outside test mode only a row with everyMode set gets through, which is "BOOST" alone.
    if (!(entry.everyMode || qzTestMode)) continue;
    std::unique_ptr<qzConsoleCommand> command = entry.make(entry.name);
    // A maker may not know the name: MakeSimulationCommand returns null for one missing from its
    // own table, and the row is then skipped without a message.
    if (!command) continue;
    commands_.push_back(std::move(command));
    // The pointer is taken from the list because the local one is empty after the move.
    AddCommand(commands_.back().get());
  }
}
