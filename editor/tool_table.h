// The editor's node-type catalogue: one tool entry per palette tool (its
// display name, its palette button and icon, and for node tools the factory
// that makes nodes of that type), and the node factories, which make editor
// nodes both when a mission file is read into a document and when a tool
// places a node.
#pragma once

#include <cstdint>
#include <new>

#include "engine/core/wide_string.h"
#include "script/trigger.h"

class CToolButton;
class CVantoralEditorDoc;
class qzEditLabelNode;

// The game's factory interface, whose Create serves the reader.
class qzEditNodeFactory : public qzNodeFactory {
 public:
  explicit qzEditNodeFactory(int32_t classId) : qzNodeFactory(classId) {}
  qzEntity* Create() final { return CreateForLoad(); }
  // A new node appended to the document's nodes; its game part, which the
  // reader registers and loads. Null without a document.
  qzEntity* CreateForLoad();
  // A new node that belongs to no document yet.
  virtual qzEditLabelNode* CreateNew() = 0;

  // The document a file read adds nodes to.
  CVantoralEditorDoc* document = nullptr;
};

template <class T>
class qzEditNodeFactoryOf : public qzEditNodeFactory {
 public:
  qzEditNodeFactoryOf() : qzEditNodeFactory(T::kType.id) {}
  qzEditLabelNode* CreateNew() override { return new (std::nothrow) T; }
};

struct qzEditToolEntry {
  qzWideString name;
  int32_t icon = 0;
  int32_t buttonId = 0;
  CToolButton* button = nullptr;  // set by the palette that shows the tool
  qzEditNodeFactory* factory = nullptr;
};

constexpr int32_t kToolCount = 64;
// The editing tools; every later tool places a node.
constexpr int32_t kToolNone = 0;
constexpr int32_t kToolSelect = 1;
constexpr int32_t kToolNormalLink = 2;
constexpr int32_t kToolTargetLink = 3;
constexpr int32_t kToolSubjectLink = 4;
constexpr int32_t kToolAlternateLink = 5;

// Fills entries 1 to 63 from the catalogue once; later calls do nothing.
void BuildToolTable();
// The entry of a tool number; entry 0 ("None") for numbers outside the table.
qzEditToolEntry& ToolEntry(int32_t tool);
// The node factory of a tool, or null.
qzEditNodeFactory* ToolFactory(int32_t tool);
