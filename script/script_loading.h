// The node factories of the classes the game runs, and the two script loads
// built on them: the full load that creates a mission in the game scene and
// starts it, and the header-only load the career hub reads missions with.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"

class qzNodeFactory;
class qzSerializeLoad;

// Fills the program-wide factory list once; later calls do nothing.
void BuildScriptFactoryList();
const std::vector<qzNodeFactory*>& ScriptFactoryList();
// Registers every factory of the list with the reader, in list order.
void RegisterScriptFactories(qzSerializeLoad& reader);

// Loads the file into the game scene and sends each root qzTriggerMessage
// with the root's own entity ID as activator; a start trigger that allows
// it saves the settings first. A missing file is logged and loads nothing.
void LoadAndStartScript(const qzWideString& path);
// Loads the roots alone, their headers filled and their links left out.
// The start trigger's links are not read, and nothing after them can be
// found: the roots that follow it stay 0. Empty when the file is missing or
// refused.
std::vector<int32_t> LoadScriptRoots(const qzWideString& path);
