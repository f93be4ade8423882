// CVantoralEditorDoc, one open mission: an entity scene of its own in which
// the game parts of its nodes live, the editor nodes in creation or loading
// order, and the root mission node. It reads and writes ".qzScript" files
// with the game's own serialiser, so the game loads what it saves unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"

class qzEditLabelNode;
class qzEditNodeIndex;
class qzEditSelection;
class qzNetHostNode;

// The document type: default title, new-document name, file filter,
// extension, file-type ID and name, each after a line break.
inline constexpr const char16_t* kMissionDocumentType =
    u"\nMission\nMission\nMission files (*.qzScript)\n.qzScript\naaaa\nMission files\n";

// Where the editor keeps its settings and the caption of its file boxes.
inline constexpr const char16_t* kEditorRegistryKey = u"Ostravel";

class CVantoralEditorDoc {
 public:
  // Makes the scene the game's editor scene.
  CVantoralEditorDoc();
  // Closing: the game stops naming the scene and the selection, every view
  // lets the document go, the nodes are destroyed, then the scene.
  ~CVantoralEditorDoc();
  CVantoralEditorDoc(const CVantoralEditorDoc&) = delete;
  CVantoralEditorDoc& operator=(const CVantoralEditorDoc&) = delete;

  // A new mission: the root mission node alone, at (100, 100).
  bool OnNewDocument();
  // Reads a mission: every object of the file becomes an editor node, the
  // node of the file's first root becomes the root and its other roots are
  // kept for saving. True also when the file could not be read whole, or
  // holds bytes after the mission: what was read stays, a box says where
  // reading stopped, and the document is marked read in part. A file that
  // does not exist yet opens as a new mission, to be saved under its name.
  bool OnOpenDocument(const qzWideString& path);
  // Saves the mission, says so in a box and clears the changed mark (a
  // save that leaves deep nodes out keeps it); a document without a root, or a
  // file that cannot be written, is reported and false. It asks first, and
  // No writes nothing, over the file a document was read in part from and
  // when nodes no root reaches would be left out. Nodes nested deeper than a
  // file can hold are left out too, and the box counts them.
  bool OnSaveDocument(const qzWideString& path);
  // The root, then the other roots the file was opened with in the file's
  // order, and every node they reach, without a box: a log line counts the
  // nodes left out. False, without writing, when there is no root, and false
  // when the file cannot be written.
  bool SaveMission(const qzWideString& path);
  // The listed nodes as the file's roots, and what they reach.
  bool SaveSelection(const qzWideString& path, const std::vector<int32_t>& ids);

  // The file this document was read from in part, or empty: saving over it
  // would write only what was read.
  const qzWideString& ReadInPart() const { return readInPart_; }
  // The roots besides the root, in the file's order: a mission's spawners
  // and other nodes that are started on their own, which no link reaches.
  const std::vector<int32_t>& OtherRoots() const { return otherRoots_; }

  // Marked when the author changes the mission (a node placed, linked,
  // unlinked, deleted or moved, a node dialog ended with OK), cleared when
  // it is saved: closing asks first while it is set.
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true) { modified_ = modified; }

  // Appends a node made by a tool and registers its game part in the scene.
  void AddNode(qzEditLabelNode* node);
  // Takes a node out of the document (every view's selection included) and
  // destroys it; nothing for a node the document does not hold. When it is
  // the root, the next of the other roots becomes the root.
  void RemoveNode(qzEditLabelNode* node);
  // The node whose game part has the entity ID in the scene, or null.
  qzEditLabelNode* NodeOf(int32_t id);
  qzEditNodeIndex& Index() { return *index_; }

  // The views' selections, which a deleted node leaves.
  void AttachSelection(qzEditSelection* selection);
  void DetachSelection(qzEditSelection* selection);

  std::unique_ptr<qzNetHostNode> scene;
  qzEditLabelNode* root = nullptr;
  std::vector<qzEditLabelNode*> nodes;

 private:
  // A save of the mission made in memory, and the nodes it lacks.
  struct MissionBytes {
    std::vector<uint8_t> bytes;
    int32_t unlinked = 0;  // nodes no root reaches
    int32_t tooDeep = 0;   // nodes reached only deeper than a file can hold
  };
  MissionBytes WriteMission();
  bool WriteFile(const qzWideString& path, const std::vector<uint8_t>& bytes);

  std::unique_ptr<qzEditNodeIndex> index_;
  std::vector<qzEditSelection*> selections_;
  std::vector<int32_t> otherRoots_;
  qzWideString readInPart_;
  bool modified_ = false;
};
