/*
 * Turns mouse, wheel and key events into changes to a node document, draws it and passes it to a
 * running script game. Handlers convert window pixels with ToCanvas, and the palette's current
 * tool decides what a press, move or release does. Hit tests, dragging and links are left to
 * selection, which also holds the document, so OnInitialUpdate must supply it before there is
 * anything to edit. A left-button gesture runs over three handlers that share dragStart, lastPoint
 * and bandActive. Running a mission saves it to a file first, then HandOver loads and starts that
 * file.
 */
#include "editor/edit_canvas.h"

#include <algorithm>
#include <limits>

#include "editor/edit_ui.h"
#include "editor/editor_document.h"
#include "editor/editor_state.h"
#include "editor/tool_table.h"
#include "engine/core/format.h"
#include "multiplayer/net/net_host_node.h"
#include "world/session/game_session.h"
#include "world/session/script_game.h"

namespace {

// Stands in for a null window: the base class's methods do nothing, so window_ is never null and
// its callers need no check.
qzEditCanvasWindow g_noWindow;

// The running game's script game, or null.
qzScriptGame* RunningScriptGame() {
  // Null without a session, without a current game, or when the game's type id is not the script
  // game's. The id test is what makes the static_cast valid.
  if (!g_gameSession || !g_gameSession->currentGame) return nullptr;
  qzGame* game = g_gameSession->currentGame;
  return game->GetTypeId() == qzScriptGame::kType.id ? static_cast<qzScriptGame*>(game) : nullptr;
}

constexpr const char16_t* kHandedOverFile = u"Temp.qzScript";

}  // namespace

// The palette and the window are only referred to, not owned, so both have to outlive the canvas.
qzEditCanvas::qzEditCanvas(qzEditPalette& palette, qzEditCanvasWindow* window)
    : palette_(palette), window_(window ? window : &g_noWindow) {
  BuildToolTable();
}

void qzEditCanvas::OnInitialUpdate(CVantoralEditorDoc* document) {
  // Comes first because UpdateScrollSizes finds the nodes through the selection's document.
  selection.SetDocument(document);
  window_->SetScrollSizes(100, 100);
  UpdateScrollSizes();
}

// Scales the point and the scroll position by windowExtent over viewportExtent and adds them. With
// the initial extents of 100 and 80, pixel 40 at scroll position 80 gives 50 + 100 = 150. The
// products are formed in 64 bits so that they cannot overflow, and a zero viewport gives 0 instead
// of a division by zero.
qzEditPoint qzEditCanvas::ToCanvas(qzEditPoint point) const {
  const qzEditPoint scroll = window_->ScrollPosition();
  auto convert = [&](int64_t device, int64_t window, int64_t viewport) {
    return viewport == 0 ? 0 : device * window / viewport;
  };
  return {qzSaturate32(convert(point.x, windowExtent.x, viewportExtent.x) +
                       convert(scroll.x, windowExtent.x, viewportExtent.x)),
          qzSaturate32(convert(point.y, windowExtent.y, viewportExtent.y) +
                       convert(scroll.y, windowExtent.y, viewportExtent.y))};
}

// Takes the farthest right and bottom node edges, adds a margin of 100 canvas units and converts
// to pixels, the reverse of ToCanvas. A right edge of 700 at the initial zoom gives 800 * 80 / 100
// = 640. Both edges start at 0, so nodes at negative positions do not widen the range.
void qzEditCanvas::UpdateScrollSizes() {
  int64_t right = 0;
  int64_t bottom = 0;
  if (CVantoralEditorDoc* document = Document()) {
    for (qzEditLabelNode* node : document->nodes) {
      const qzEditRect r = node->GetRect();
      right = std::max<int64_t>(right, r.right);
      bottom = std::max<int64_t>(bottom, r.bottom);
    }
  }
  const int64_t width = windowExtent.x == 0 ? 0 : (right + 100) * viewportExtent.x / windowExtent.x;
  const int64_t height = windowExtent.y == 0 ? 0 : (bottom + 100) * viewportExtent.y / windowExtent.y;
  window_->SetScrollSizes(qzSaturate32(width), qzSaturate32(height));
}

void qzEditCanvas::OnDraw(qzEditPainter& painter) {
  painter.SetMapping(windowExtent, viewportExtent);
  if (bandActive) {
    // A drag may go up or left, so a copy is put in order for drawing: from (50, 40) to (20, 10)
    // becomes left 20, top 10, right 50, bottom 40.
    qzEditRect r = band;
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    painter.Rectangle(r, false, 0);
  }
  CVantoralEditorDoc* document = Document();
  if (!document) return;
  // Links get a pass of their own: in a single loop, a later node's links would be painted over an
  // earlier node.
  for (qzEditLabelNode* node : document->nodes) node->DrawLinks(document->Index(), selection.selectedLinks, painter);
  for (qzEditLabelNode* node : document->nodes) node->Draw(painter);
}

void qzEditCanvas::OnLButtonDown(qzEditPoint point, bool ctrl) {
  const qzEditPoint q = ToCanvas(point);
  dragStart = lastPoint = q;
  const bool exclusive = !ctrl;
  const int32_t tool = palette_.GetTool();
  // A tool with a factory creates a node at the press; the select and link tools are handled
  // further down.
  if (qzEditNodeFactory* factory = ToolFactory(tool)) {
    if (!Document()) return;
    qzEditLabelNode* node = factory->CreateNew();
    if (!node) return;
    PlaceNode(node, q.x, q.y, exclusive);
    if (selection.Click(q.x, q.y, exclusive)) Repaint();
    return;
  }
  if (tool == kToolSelect) {
    if (selection.Click(q.x, q.y, exclusive)) {
      Repaint();
      return;
    }
    // Click returned false, so the press starts a rubber band. Both corners begin at the same
    // point; OnMouseMove stretches it and OnLButtonUp selects with it.
    bandActive = 1;
    band = {q.x, q.y, q.x, q.y};
    return;
  }
  // The range test needs the link tools' numbers to lie together between these two.
  if (tool >= kToolNormalLink && tool <= kToolAlternateLink) {
    if (selection.Click(q.x, q.y, true)) Repaint();
  }
}

// Needs a document, which the caller has checked. The far corner is added in 64 bits and
// saturated, so a node placed near the end of the 32-bit range does not wrap round.
void qzEditCanvas::PlaceNode(qzEditLabelNode* node, int32_t x, int32_t y, bool exclusive) {
  const qzEditPoint size = node->GetSize();
  node->SetRect({x, y, qzSaturate32(static_cast<int64_t>(x) + size.x), qzSaturate32(static_cast<int64_t>(y) + size.y)});
  Document()->AddNode(node);
  selection.MarkChanged();
  selection.Select(node, exclusive);
  Repaint();
}

void qzEditCanvas::OnMouseMove(qzEditPoint point, bool leftHeld) {
  // Done before the early return, so a move with no button held also makes this document's scene
  // the current one.
  if (CVantoralEditorDoc* document = Document()) qzEditorScene = document->scene.get();
  const qzEditPoint q = ToCanvas(point);
  if (!leftHeld || palette_.GetTool() != kToolSelect) return;
  selection.DragSelected(lastPoint.x, lastPoint.y, q.x, q.y);
  Repaint();
  // The next move then drags only the remaining step: positions 100, 110 and 125 give steps of 10
  // and 15.
  lastPoint = q;
  UpdateScrollSizes();
  if (bandActive) band = {dragStart.x, dragStart.y, q.x, q.y};
}

void qzEditCanvas::OnLButtonUp(qzEditPoint point, bool ctrl) {
  const qzEditPoint q = ToCanvas(point);
  const bool exclusive = !ctrl;
  switch (palette_.GetTool()) {
    case kToolSelect:
      // Without a band the gesture was a click or a drag that the earlier handlers have already
      // carried out.
      if (!bandActive) return;
      selection.SelectInBand(dragStart.x, dragStart.y, q.x, q.y, exclusive);
      bandActive = 0;
      Repaint();
      return;
    case kToolNormalLink: selection.FinishLink(q.x, q.y, kLinkNormal); break;
    case kToolTargetLink: selection.FinishLink(q.x, q.y, kLinkTarget); break;
    case kToolSubjectLink: selection.FinishLink(q.x, q.y, kLinkSubject); break;
    case kToolAlternateLink: selection.FinishLink(q.x, q.y, kLinkAlternate); break;
    default: return;
  }
  Repaint();
}

void qzEditCanvas::OnLButtonDblClk(qzEditPoint point) {
  const qzEditPoint q = ToCanvas(point);
  qzEditLabelNode* node = selection.HitNode(q.x, q.y, true);
  if (!node || !node->EditSettings(qzEditorUi())) return;
  // Reached only when EditSettings returned true, so a refused or cancelled edit does not mark the
  // document changed.
  selection.MarkChanged();
  Repaint();
}

void qzEditCanvas::OnRButtonDown() { palette_.SelectTool(kToolSelect); }

// A delta of 120 adds 12, taking the zoom from 80 to 92. A result outside 6 to 199 is dropped, not
// clamped: 190 stays 190, as 202 is too large.
void qzEditCanvas::OnMouseWheel(int16_t delta) {
  const int64_t z = delta / 10 + static_cast<int64_t>(viewportExtent.x);
  if (z <= 5 || z >= 200) return;
  viewportExtent = {static_cast<int32_t>(z), static_cast<int32_t>(z)};
  UpdateScrollSizes();
  Repaint();
}

void qzEditCanvas::SetZoom(int32_t value) {
  if (value < 6 || value >= 200) return;
  viewportExtent = {value, value};
  UpdateScrollSizes();
  Repaint();
}

void qzEditCanvas::ZoomIn() {
  const int32_t z = qzSaturate32(static_cast<int64_t>(viewportExtent.y) + 25);
  viewportExtent = {z, z};
  UpdateScrollSizes();
  Repaint();
}

void qzEditCanvas::ZoomOut() {
  // Keeps the viewport above zero: from 80 the steps are 55, 30 and 5, and there it stops.
  if (viewportExtent.y < 26) return;
  viewportExtent = {viewportExtent.y - 25, viewportExtent.y - 25};
  UpdateScrollSizes();
  Repaint();
}

void qzEditCanvas::OnKeyDown(uint32_t key) {
  if (key != kKeyDelete) return;
  selection.DeleteSelection();
  Repaint();
}

// The game is handed only a file written now: after a failed save it would
// start whatever an earlier run left in it, a mission the author never made.
// What the game then makes of the file is its loader's to report.
void qzEditCanvas::RunMission() {
  qzScriptGame* game = RunningScriptGame();
  CVantoralEditorDoc* document = Document();
  if (!game || !document) return;
  if (!document->root) return NotRun(u"Mission not run: the mission has no root node");
  HandOver(*game, document->SaveMission(kHandedOverFile));
}

void qzEditCanvas::RunSelection() {
  qzScriptGame* game = RunningScriptGame();
  CVantoralEditorDoc* document = Document();
  if (!game || !document) return;
  std::vector<int32_t> ids;
  // A node without an entity adds no id, so a selection of such nodes alone counts as empty below.
  for (qzEditLabelNode* node : selection.selectedNodes)
    if (qzEntity* entity = node->GetEntity()) ids.push_back(entity->GetId());
  // A file of no roots would stop the running mission for one that starts
  // nothing.
  if (ids.empty()) {
    qzEditorUi().ShowMessage(u"Selection not run: no node is selected", kEditorRegistryKey,
                             kBoxOk | kBoxIconInformation);
    return;
  }
  HandOver(*game, document->SaveSelection(kHandedOverFile, ids));
}

// The flag is the result of the save just made to kHandedOverFile. The script must be loaded
// before StartMission, or the start would not concern this file.
void qzEditCanvas::HandOver(qzScriptGame& game, bool written) {
  if (!written) {
    qzWideString text;
    qzFormat(text, "Mission not run: %s cannot be written", kHandedOverFile);
    return NotRun(text);
  }
  game.LoadScript(kHandedOverFile);
  game.StartMission();
}

void qzEditCanvas::NotRun(const qzWideString& why) {
  qzEditorUi().ShowMessage(why, kEditorRegistryKey, kBoxOk | kBoxIconError);
}
