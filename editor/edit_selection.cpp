/*
 * Keeps the selected nodes and links of one view and carries out the edits made through them.
 * Clicks and the rubber band end in Select or ClearSelection, which set each node's own selected
 * mark and then publish the entity IDs to the list all views share. Edits act on the document's
 * nodes and call MarkChanged when something really changed. The document holds a pointer to each
 * attached selection, so attaching and detaching must stay paired.
 */
#include "editor/edit_selection.h"

#include <algorithm>

#include "editor/edit_ui.h"
#include "editor/editor_document.h"
#include "editor/editor_state.h"
#include "engine/core/entity.h"
#include "multiplayer/net/net_host_node.h"

namespace {

// The scene whose node IDs qzEditorSelection holds.
const qzScene* g_publishedScene = nullptr;

// How far ahead a pick fetches a node, its link lists and their IDs.
constexpr size_t kPrefetchNodes = 24;
// Each distance is shorter than the one before, because each step reads what the earlier one
// fetched: the node 24 places ahead, its lists at 12, their IDs at 6.
constexpr size_t kPrefetchLists = 12;
constexpr size_t kPrefetchIds = 6;

}  // namespace

// The pointer is compared and not followed. Null returns early, since it would otherwise match a
// g_publishedScene that is null because nothing is published.
void ForgetPublishedSelection(const qzScene* scene) {
  if (!scene || g_publishedScene != scene) return;
  qzEditorSelection.clear();
  g_publishedScene = nullptr;
}

qzEditSelection::~qzEditSelection() {
  if (document) document->DetachSelection(this);
}

// The old nodes are unmarked here, so they must still exist when the document is switched.
void qzEditSelection::SetDocument(CVantoralEditorDoc* newDocument) {
  if (document) document->DetachSelection(this);
  for (qzEditLabelNode* node : selectedNodes) node->SetSelected(0);
  selectedNodes.clear();
  selectedLinks.clear();
  document = newDocument;
  if (document) document->AttachSelection(this);
}

void qzEditSelection::PublishSelectedIds() {
  qzEditorSelection.clear();
  for (qzEditLabelNode* node : selectedNodes)
    if (qzEntity* entity = node->GetEntity()) qzEditorSelection.push_back(entity->GetId());
  g_publishedScene = document ? document->scene.get() : nullptr;
}

void qzEditSelection::ClearSelection() {
  for (qzEditLabelNode* node : selectedNodes) node->SetSelected(0);
  selectedNodes.clear();
  PublishSelectedIds();
}

void qzEditSelection::Select(qzEditLabelNode* node, bool exclusive) {
  if (std::find(selectedNodes.begin(), selectedNodes.end(), node) != selectedNodes.end()) {
    // Published again even though nothing changed here: another view may have published its own
    // selection since.
    PublishSelectedIds();
    return;
  }
  if (exclusive) {
    selectedLinks.clear();
    ClearSelection();
  }
  selectedNodes.push_back(node);
  node->SetSelected(1);
  PublishSelectedIds();
}

// A miss clears nodes and links even when exclusive is false.
qzEditLabelNode* qzEditSelection::HitNode(int32_t x, int32_t y, bool exclusive) {
  if (document) {
    for (qzEditLabelNode* node : document->nodes) {
      if (node->HitTest(x, y)) {
        Select(node, exclusive);
        return node;
      }
    }
  }
  selectedLinks.clear();
  ClearSelection();
  return nullptr;
}

bool qzEditSelection::PickLinkAt(int32_t x, int32_t y, bool exclusive) {
  if (document) {
    // A pick walks every node, most of them far apart in memory: the nodes a
    // few places ahead are fetched while this one is tested.
    const std::vector<qzEditLabelNode*>& nodes = document->nodes;
    const size_t count = nodes.size();
    for (size_t i = 0; i < count; ++i) {
      // The bounds tests let the last nodes go without prefetching instead of reading past the
      // end.
      if (i + kPrefetchNodes < count) __builtin_prefetch(nodes[i + kPrefetchNodes]);
      if (i + kPrefetchLists < count) nodes[i + kPrefetchLists]->PrefetchLinkLists();
      if (i + kPrefetchIds < count) nodes[i + kPrefetchIds]->PrefetchLinkIds();
      qzEditLabelNode* node = nodes[i];
      int32_t target = 0;
      int32_t kind = 0;
      // The first node in document order with a link near the point wins; the rest are not tried.
      if (!node->PickLink(document->Index(), x, y, target, kind)) continue;
      if (exclusive) selectedLinks.clear();
      selectedLinks.push_back({node->EntityId(), target, kind});
      return true;
    }
  }
  selectedLinks.clear();
  ClearSelection();
  return false;
}

bool qzEditSelection::Click(int32_t x, int32_t y, bool exclusive) {
  // A miss in HitNode has already cleared the selection by the time links are tried.
  if (HitNode(x, y, exclusive)) return true;
  return PickLinkAt(x, y, exclusive);
}

void qzEditSelection::SelectInBand(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool exclusive) {
  if (exclusive) {
    selectedLinks.clear();
    ClearSelection();
  }
  if (!document) return;
  for (qzEditLabelNode* node : document->nodes)
    if (node->InRect(x0, y0, x1, y1, true)) Select(node, false);
}

void qzEditSelection::DragSelected(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
  for (qzEditLabelNode* node : selectedNodes) {
    // The rectangles are compared because a drag may leave a node where it was, and that must not
    // mark the document changed.
    const qzEditRect before = node->GetRect();
    node->Drag(fromX, fromY, toX, toY);
    const qzEditRect after = node->GetRect();
    if (after.left != before.left || after.top != before.top || after.right != before.right ||
        after.bottom != before.bottom)
      MarkChanged();
  }
}

void qzEditSelection::FinishLink(int32_t x, int32_t y, int32_t kind) {
  if (selectedNodes.size() != 1) return;
  // The source is taken before HitNode, whose exclusive pick replaces the selection with the
  // target, or empties it on a miss.
  qzEditLabelNode* source = selectedNodes.front();
  qzEditLabelNode* target = HitNode(x, y, true);
  if (!target || target == source) return;
  if (!source->AcceptsLink(kind)) return;
  if (!source->CanLinkTo(target, kind) || (!source->skipTargetCheck && !target->AcceptsLinkFrom(source, kind))) {
    qzEditorUi().Beep(kBoxIconWarning);
    return;
  }
  // A link that already exists is left alone, so it is neither doubled nor counted as a change.
  if (!source->IsNewLink(target, kind)) return;
  source->AddLink(target, kind);
  MarkChanged();
}

void qzEditSelection::DeleteNode(qzEditLabelNode* node) {
  if (node->nodeKind == kMissionNodeKind) {
    qzEditorUi().ShowMessage(u"Root mission node cannot be deleted", u"Error: There must always be a mission node",
                             kBoxOk | kBoxIconError);
    return;
  }
  if (!document || std::find(document->nodes.begin(), document->nodes.end(), node) == document->nodes.end()) return;
  document->RemoveNode(node);
  MarkChanged();
}

void qzEditSelection::DeleteSelectedNodes() {
  // Each deletion takes its node out of every selection of the document,
  // this one included; what stays selected was refused.
  const std::vector<qzEditLabelNode*> chosen = selectedNodes;
  // The loop runs over a copy, since each removal shrinks selectedNodes.
  for (qzEditLabelNode* node : chosen) DeleteNode(node);
  PublishSelectedIds();
}

void qzEditSelection::DeleteSelectedLinks() {
  if (document) {
    for (const qzEditSelectedLink& link : selectedLinks) {
      qzEditLabelNode* source = document->NodeOf(link.source);
      qzEditLabelNode* target = document->NodeOf(link.target);
      // Links are kept as entity IDs, so an end that has since left the document is found missing
      // here and the link is skipped.
      if (!source || !target) continue;
      // A link another view took already changes nothing.
      const bool linked = !source->IsNewLink(target, link.kind);
      source->RemoveLink(target, link.kind);
      if (linked) MarkChanged();
    }
  }
  selectedLinks.clear();
}

void qzEditSelection::DeleteSelection() {
  // Links go first, while the nodes at both ends can still be looked up by ID.
  DeleteSelectedLinks();
  DeleteSelectedNodes();
}

void qzEditSelection::MarkChanged() {
  if (document) document->SetModifiedFlag();
}

// Only the list changes: the node is not touched, and nothing is published until the next
// selection call. A node that is not selected is ignored.
void qzEditSelection::Forget(qzEditLabelNode* node) {
  selectedNodes.erase(std::remove(selectedNodes.begin(), selectedNodes.end(), node), selectedNodes.end());
}
