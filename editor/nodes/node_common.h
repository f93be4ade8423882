// What many node-editor classes share: their body colours, the text of a
// value list entry, and the link rules that look at a field or a class.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/edit_node.h"
#include "engine/core/scene.h"
#include "engine/core/wide_string.h"

// Action and event nodes are blue, triggers orange.
inline void SetBlueColours(qzEditNode& node) {
  node.SetSelectedBodyColour(qzRGB(0, 155, 255));
  node.SetBodyColour(qzRGB(155, 155, 255));
}
inline void SetOrangeColours(qzEditNode& node) {
  node.SetSelectedBodyColour(qzRGB(255, 155, 0));
  node.SetBodyColour(qzRGB(255, 155, 155));
}

// A program-wide list of names, filled from the texts the first time.
inline void FillOnce(std::vector<qzWideString>& list, std::initializer_list<const char16_t*> texts) {
  if (!list.empty()) return;
  for (const char16_t* text : texts) list.push_back(text);
}

// The entry at a stored index; a file may hold an index past the list, which
// the label then shows as its number.
inline qzWideString ListText(const std::vector<qzWideString>& list, int32_t index) {
  if (index >= 0 && static_cast<size_t>(index) < list.size()) return list[static_cast<size_t>(index)];
  return WideFromNarrow(std::to_string(index).c_str());
}

// A combo's result: a typed text that names no entry leaves -1, and then the
// stored value stays.
inline void TakeIndex(int32_t chosen, int32_t& stored) {
  if (chosen >= 0) stored = chosen;
}

inline void FillCombo(qzEditControl* combo, const std::vector<qzWideString>& list) {
  if (!combo) return;
  for (const qzWideString& text : list) combo->AddString(text);
}

// The game class of the node's entity, by type ID; 0 without one.
inline int32_t EntityTypeId(qzEditNode* node) {
  qzEntity* entity = node ? node->GetEntity() : nullptr;
  return entity ? entity->GetTypeId() : 0;
}

inline void RemoveFirst(std::vector<int32_t>& list, int32_t id) {
  auto it = std::find(list.begin(), list.end(), id);
  if (it != list.end()) list.erase(it);
}

inline uint8_t Flag(int32_t ticked) { return ticked ? 1 : 0; }
