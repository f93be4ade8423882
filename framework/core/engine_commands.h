// The engine's own console commands (EXIT, the statistics switches, the log
// level, time scale, sleep time, the state-object stack listing, wireframe).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/mlp.h"

class qzEngine;

// Creates the commands in their fixed order, adds them to the engine's map
// and keeps the created ones in owned; the static SLEEPTIME comes last.
void AddEngineCommands(qzEngine& engine, std::vector<std::unique_ptr<qzConsoleCommand>>& owned);

// The one SLEEPTIME command, shared by every engine object.
qzConsoleCommand& SleepTimeCommand();
