// The developer tools the session carries: its console commands, in the
// order it registers them ("BOOST" in every mode, the rest in test mode),
// and its input keys.
#include <memory>

#include "editor/editor_standin.h"
#include "engine/core/command_line.h"
#include "world/session/game_session.h"

namespace {

struct DeveloperCommand {
  const char16_t* name;
  bool everyMode;
  // Null while the command is not built: the entry keeps its place.
  std::unique_ptr<qzConsoleCommand> (*make)();
};

template <class Command>
std::unique_ptr<qzConsoleCommand> Make() {
  return std::make_unique<Command>();
}

const DeveloperCommand kDeveloperCommands[] = {
    {u"MISSIONEDITOR", false, &Make<qzMissionEditorCommand>},
    {u"ENTITYDUMP", false, nullptr},
    {u"FOGRANGE", false, nullptr},
    {u"FOGR", false, nullptr},
    {u"FOGG", false, nullptr},
    {u"FOGB", false, nullptr},
    {u"FOGINT", false, nullptr},
    {u"MOTIONBLUR", false, nullptr},
    {u"FINDTEXTURE", false, nullptr},
    {u"SETSTEPSIZE", false, nullptr},
    {u"LENSFLARE", false, nullptr},
    {u"FLARESAVE", false, nullptr},
    {u"SETGRAVITY", false, nullptr},
    {u"CAMEDIT", false, nullptr},
    {u"CAMSETVIEWCAR", false, nullptr},
    {u"CAMSETATTACHED", false, nullptr},
    {u"SAVECAM", false, nullptr},
    {u"LIGHTEDIT", false, nullptr},
    {u"SETLIGHT", false, nullptr},
    {u"AMBIENTR", false, nullptr},
    {u"AMBIENTG", false, nullptr},
    {u"AMBIENTB", false, nullptr},
    {u"DIFFUSER", false, nullptr},
    {u"DIFFUSEG", false, nullptr},
    {u"DIFFUSEB", false, nullptr},
    {u"SPECULARR", false, nullptr},
    {u"SPECULARG", false, nullptr},
    {u"SPECULARB", false, nullptr},
    {u"SETINT", false, nullptr},
    {u"SAVELIGHT", false, nullptr},
    {u"TELEPORT", false, nullptr},
    {u"CAMLOC", false, nullptr},
    {u"CAMFIX", false, nullptr},
    {u"SHOWNODES", false, nullptr},
    {u"BOOST", true, nullptr},
};

}  // namespace

void qzGameSession::AddCommands() {
  for (const DeveloperCommand& entry : kDeveloperCommands) {
    if (!entry.make || !(entry.everyMode || qzTestMode)) continue;
    commands_.push_back(entry.make());
    AddCommand(commands_.back().get());
  }
}

void qzGameSession::RunDebugKeys() {}
