// qzEditSelection, the editing model of one canvas view: its selected nodes
// and links, the clicks, rubber band, dragging, link making and deleting
// that change them, and the publishing of the selected nodes' entity IDs to
// the game, which places the selected nodes.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/edit_node.h"

class CVantoralEditorDoc;
class qzScene;

class qzEditSelection {
 public:
  qzEditSelection() = default;
  ~qzEditSelection();
  qzEditSelection(const qzEditSelection&) = delete;
  qzEditSelection& operator=(const qzEditSelection&) = delete;

  void SetDocument(CVantoralEditorDoc* document);

  // Exclusive replaces the selection; a node already selected stays so
  // either way, with its group.
  void Select(qzEditLabelNode* node, bool exclusive);
  void ClearSelection();
  // The first node in document order at the point, selected; none clears
  // the selection.
  qzEditLabelNode* HitNode(int32_t x, int32_t y, bool exclusive);
  bool PickLinkAt(int32_t x, int32_t y, bool exclusive);
  // A node at the point, else a link near it.
  bool Click(int32_t x, int32_t y, bool exclusive);
  // Adds every node whose four corners lie in the band.
  void SelectInBand(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool exclusive);
  void DragSelected(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
  // Makes a link of the kind from the one selected node to the node at the
  // point, when both nodes' rules allow it; a refusal beeps.
  void FinishLink(int32_t x, int32_t y, int32_t kind);
  // The root mission node refuses with a box.
  void DeleteNode(qzEditLabelNode* node);
  // A refused root stays selected.
  void DeleteSelectedNodes();
  void DeleteSelectedLinks();
  void DeleteSelection();
  void PublishSelectedIds();
  // A node leaving the document leaves the selection.
  void Forget(qzEditLabelNode* node);

  // The document's changed mark, set by every edit that changes a node or
  // link; selecting changes nothing.
  void MarkChanged();

  std::vector<qzEditLabelNode*> selectedNodes;
  std::vector<qzEditSelectedLink> selectedLinks;
  CVantoralEditorDoc* document = nullptr;
};

// A closing document's scene: when the published selection came from it,
// the game is given an empty one.
void ForgetPublishedSelection(const qzScene* scene);
