// The canvas's actions without its window: placing nodes with a node tool,
// selecting, dragging and the rubber band with the select tool, link tools,
// double-clicks, the right button, the Delete key, the scroll sizes and the
// drawing order.
#include <climits>

#include "editor/edit_canvas.h"
#include "editor/editor_document.h"
#include "editor/nodes/edit_mission.h"
#include "editor/nodes/edit_time_trigger.h"
#include "editor/tool_table.h"
#include "multiplayer/net/net_host_node.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Keeps what the canvas tells its window: how often it asked for a repaint and the last scroll
// sizes. No test here sets scroll, so window points and canvas units differ by the zoom alone.
class RecordingWindow : public qzEditCanvasWindow {
 public:
  void Repaint() override { ++repaints; }
  void SetScrollSizes(int32_t width, int32_t height) override { sizes = {width, height}; }
  qzEditPoint ScrollPosition() const override { return scroll; }
  int repaints = 0;
  qzEditPoint sizes;
  qzEditPoint scroll;
};

// A node type without a dialog of its own.
class PlainNode : public qzEditNodeOf<PlainNode, qzTrigger> {
  QZ_DECLARE_EDITOR_TYPE(PlainNode, qzTrigger)
};

// A new document holding just its root, shown by a canvas with a recording window. Tests choose a
// tool through the palette, which the canvas reads at each mouse event, and then look at the
// document, the selection and the window.
class CanvasTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The document must have its root before the canvas is attached, since the first scroll sizes
    // are worked out from the nodes.
    document.OnNewDocument();
    canvas.OnInitialUpdate(&document);
  }
  void TearDown() override {
    // The selection lets go of the document while both still exist; only then does the base
    // fixture clean up.
    canvas.selection.SetDocument(nullptr);
    EditorTest::TearDown();
  }
  // Coordinates here and in At are canvas units, not window points: a click at 500, 500 puts a
  // node's corner at 500, 500 although the zoom is 80.
  void Click(int32_t x, int32_t y, bool ctrl = false) { ClickAt(canvas, x, y, ctrl); }
  void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { DragAt(canvas, x0, y0, x1, y1); }
  // New nodes go to the end of the list, so this is the one placed last. The document owns the
  // list; the pointer is of no use once the node is deleted.
  qzEditLabelNode* Last() { return document.nodes.back(); }
  // A time trigger placed with its tool and linked from the root; the select
  // tool after it.
  qzEditLabelNode* PlaceLinkedNode(int32_t x, int32_t y) {
    // Tool 8 places time triggers. The select tool has to come back afterwards, or the test's next
    // click would place another node.
    palette.tool = 8;
    Click(x, y);
    qzEditLabelNode* node = Last();
    document.root->AddLink(node, kLinkNormal);
    palette.tool = kToolSelect;
    return node;
  }

  // Members are built in this order and destroyed in reverse: the canvas takes the palette and the
  // window, so it comes after them, and the document outlives all three.
  CVantoralEditorDoc document;
  qzEditToolChoice palette;
  RecordingWindow window;
  qzEditCanvas canvas{palette, &window};
};

TEST_F(CanvasTest, StartsAtEightyPercentWithScrollSizesPastTheNodes) {
  EXPECT_EQ(canvas.Zoom(), 80);
  EXPECT_EQ(PointText(canvas.windowExtent), "100,100");
  EXPECT_EQ(PointText(window.sizes), "256,208") << "(220 + 100, 160 + 100) at 80 %";
  // 80 * 100 / 80 = 100 and 40 * 100 / 80 = 50.
  EXPECT_EQ(PointText(canvas.ToCanvas({80, 40})), "100,50");
}

TEST_F(CanvasTest, ANodeToolPlacesNodesAtTheClickAndSelectsThem) {
  palette.tool = 8;
  Click(500, 500);
  // The root counts as the first node, so one click makes two.
  ASSERT_EQ(document.nodes.size(), 2u);
  qzEditLabelNode* first = Last();
  EXPECT_NE(dynamic_cast<qzEditTimeTrigger*>(first), nullptr);
  EXPECT_EQ(RectText(first->GetRect()), "500,500,650,537") << "its top-left corner at the click";
  EXPECT_EQ(canvas.selection.selectedNodes, std::vector<qzEditLabelNode*>{first});
  // The selection is kept twice, as nodes in the canvas and as entity ids in the global list; the
  // two have to agree.
  EXPECT_EQ(qzEditorSelection, std::vector<int32_t>{first->EntityId()});
  EXPECT_EQ(document.scene->FindEntity(first->EntityId()), first->GetEntity());
  Click(1000, 100, true);
  EXPECT_EQ(canvas.selection.selectedNodes, (std::vector<qzEditLabelNode*>{first, Last()})) << "Ctrl adds the new one";
  Click(1000, 300);
  EXPECT_EQ(canvas.selection.selectedNodes, std::vector<qzEditLabelNode*>{Last()});
  EXPECT_EQ(palette.tool, 8) << "the tool stays for the next node";
  canvas.OnRButtonDown();
  EXPECT_EQ(palette.tool, kToolSelect) << "the right button returns to the arrow";
}

TEST_F(CanvasTest, DraggingMovesTheSelectedGroupOrResizesFromAHandle) {
  palette.tool = 8;
  Click(0, 400);
  qzEditLabelNode* a = Last();
  // Ctrl keeps the first node selected, which makes the pair a group for the drag below.
  Click(300, 400, true);
  qzEditLabelNode* b = Last();
  palette.tool = kToolSelect;
  // Pressed inside the first box and moved by 100, 100: both boxes shift by that much, from 0, 400
  // and 300, 400, and keep their size of 150 by 37.
  Drag(10, 410, 110, 510);
  EXPECT_EQ(RectText(a->GetRect()), "100,500,250,537");
  EXPECT_EQ(RectText(b->GetRect()), "400,500,550,537") << "the whole group moved";
  EXPECT_EQ(PointText(window.sizes), "520,509") << "the scroll sizes followed: (550 + 100, 537 + 100) at 80 %";

  Click(110, 510);
  ASSERT_EQ(canvas.selection.selectedNodes.size(), 2u) << "a plain click on the group keeps it";
  // A click on empty canvas breaks up the group; the next click then selects the first node alone,
  // so that the resizing below touches only one box.
  Click(2000, 2000);
  Click(110, 510);
  // The handle lies outside the box: its corner is at 250, 537 and the press at 255, 540. The
  // corner moves by the mouse's 50, 60 to 300, 597, while the top left stays.
  Drag(255, 540, 305, 600);
  EXPECT_EQ(RectText(a->GetRect()), "100,500,300,597") << "the bottom-right handle resized it";
  EXPECT_EQ(RectText(b->GetRect()), "400,500,550,537");
}

TEST_F(CanvasTest, TheRubberBandIsDrawnFirstAndSelectsWhatItEnclosesOnRelease) {
  qzEditLabelNode* node = PlaceLinkedNode(400, 400);
  Click(2000, 2000);
  // Pressed on empty canvas and not yet released, so that OnDraw below sees the band while it is
  // still being stretched.
  canvas.OnLButtonDown(At(50, 50), false);
  canvas.OnMouseMove(At(700, 700), true);
  RecordingPainter painter;
  canvas.OnDraw(painter);
  ASSERT_GE(painter.calls.size(), 3u);
  EXPECT_EQ(painter.calls[0], "map 100,100 80,80");
  EXPECT_EQ(painter.calls[1], "rect 50,50,700,700 hollow");
  // Call 0 is the mapping, so a lastLine left at 0 means no link was drawn and fails the check
  // below. The first clip marks where the boxes begin.
  size_t lastLine = 0, firstClip = painter.calls.size();
  for (size_t i = 0; i < painter.calls.size(); ++i) {
    if (painter.calls[i].rfind("line", 0) == 0) lastLine = i;
    if (painter.calls[i].rfind("clip", 0) == 0) firstClip = std::min(firstClip, i);
  }
  EXPECT_GT(lastLine, 1u);
  EXPECT_LT(lastLine, firstClip) << "every link before any box";
  canvas.OnLButtonUp(At(700, 700), false);
  // The selection comes in the document's order, root first, not in the order of placing or
  // position.
  EXPECT_EQ(canvas.selection.selectedNodes, (std::vector<qzEditLabelNode*>{document.root, node}));
  EXPECT_EQ(canvas.bandActive, 0);
  painter.calls.clear();
  canvas.OnDraw(painter);
  // While stretched, the band was the first rectangle drawn; now the first one has to be a node's
  // box.
  EXPECT_TRUE(painter.Only("rect")[0].find("hollow") == std::string::npos) << "no band after the release";
}

TEST_F(CanvasTest, LinkToolsLinkFromThePressedNodeToTheReleasedOne) {
  palette.tool = 8;
  Click(400, 100);
  qzEditLabelNode* node = Last();
  // The mission node takes only a normal link to this node; the other three tools leave it with
  // none. The second normal link repeats the first, so the count stays at 1.
  const struct {
    int32_t tool;
    size_t targets;
  } steps[] = {
      {kToolTargetLink, 0}, {kToolSubjectLink, 0}, {kToolAlternateLink, 0}, {kToolNormalLink, 1}, {kToolNormalLink, 1}};
  for (const auto& step : steps) {
    palette.tool = step.tool;
    // Pressed inside the mission's box, 100, 100 to 220, 160, and later released inside the
    // node's, 400, 100 to 550, 137.
    canvas.OnLButtonDown(At(150, 130), false);
    canvas.OnMouseMove(At(450, 110), true);
    RecordingPainter painter;
    canvas.OnDraw(painter);
    // A link is drawn with three lines, its own and the two strokes of the arrowhead. In the last
    // round one link exists already, so three lines are expected before the release.
    EXPECT_EQ(painter.Only("line").size(), 3 * static_cast<qzEditMission*>(document.root)->targets.size())
        << "no line follows the mouse";
    canvas.OnLButtonUp(At(450, 110), false);
    EXPECT_EQ(static_cast<qzEditMission*>(document.root)->targets.size(), step.targets) << step.tool;
  }
  EXPECT_EQ(canvas.selection.selectedNodes, std::vector<qzEditLabelNode*>{node}) << "the target ends selected";
  EXPECT_EQ(RectText(node->GetRect()), "400,100,550,137") << "a link tool moves nothing";
  // A link the mission does not take is passed over without a sound.
  EXPECT_TRUE(ui.beeps.empty());
}

TEST_F(CanvasTest, ADoubleClickOpensTheNodesSettingsOrSaysItHasNone) {
  palette.tool = 8;
  Click(400, 100);
  auto* node = static_cast<qzEditTimeTrigger*>(Last());
  auto* plain = new PlainNode;
  plain->SetRect({700, 100, 850, 121});
  document.AddNode(plain);
  palette.tool = kToolSelect;
  // Queued beforehand, because the dialog opens and ends inside the double-click call. The script
  // types 12 into the duration's control and presses OK.
  ui.steps.push_back([](qzEditDialog& d) {
    Type(d, 1011, u"12");
    d.OnOK();
  });
  const int before = window.repaints;
  canvas.OnLButtonDblClk(At(410, 110));
  EXPECT_EQ(node->duration, 12.0f);
  EXPECT_GT(window.repaints, before);
  canvas.OnLButtonDblClk(At(710, 110));
  // The only box of the whole test, which also shows that the time trigger's dialog opened without
  // any message.
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"No settings available for this object.", "Settings", kBoxIconInformation}}));
  EXPECT_EQ(canvas.selection.selectedNodes, std::vector<qzEditLabelNode*>{plain});
}

TEST_F(CanvasTest, DeleteTakesTheSelectedLinksThenNodesAndTheRootRefuses) {
  qzEditLabelNode* node = PlaceLinkedNode(400, 100);
  // A link is selected by the entity ids of its two ends and its kind, not by a pointer.
  canvas.selection.selectedLinks = {{document.root->EntityId(), node->EntityId(), kLinkNormal}};
  canvas.selection.Select(document.root, false);
  canvas.selection.Select(node, false);
  canvas.OnKeyDown(65);
  EXPECT_EQ(document.nodes.size(), 2u) << "other keys do nothing";
  canvas.OnKeyDown(kKeyDelete);
  EXPECT_TRUE(static_cast<qzEditMission*>(document.root)->targets.empty());
  // The root's refusal does not stop the rest of the deletion: the other selected node goes, the
  // root stays.
  EXPECT_EQ(document.nodes, std::vector<qzEditLabelNode*>{document.root});
  EXPECT_EQ(ui.boxes.size(), 1u) << "the root's refusal";
}

// Closing a mission asks to save only when the author changed it, so every
// edit of a node or a link must mark the document, and what changes nothing
// (selecting, the band, zooming, a cancelled dialog, an edit the editor
// refuses) must leave it unmarked: else closing would stay silent after
// work, or ask after none.
TEST_F(CanvasTest, EditsMarkTheDocumentChangedAndWhatChangesNothingDoesNot) {
  // The cases are plain function pointers, which a lambda can become only if it captures nothing.
  // All they work on therefore comes in through this struct.
  struct Scene {
    CVantoralEditorDoc& document;
    qzEditCanvas& canvas;
    qzEditToolChoice& palette;
    ScriptedUi& ui;
    void Click(int32_t x, int32_t y) { ClickAt(canvas, x, y); }
    void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { DragAt(canvas, x0, y0, x1, y1); }
    void DoubleClick(int32_t x, int32_t y) { canvas.OnLButtonDblClk(At(x, y)); }
    void Tool(int32_t tool) { palette.tool = tool; }
  };
  // The mission node (100, 100) links to a time trigger at 400, 100; a
  // second one at 400, 300 and a node without settings at 700, 100 are
  // linked from nothing.
  const struct {
    const char* what;
    void (*act)(Scene&);
    bool marked;
  } cases[] = {
      {"a node placed",
       [](Scene& s) {
         s.Tool(8);
         s.Click(700, 500);
       },
       true},
      {"a link made",
       [](Scene& s) {
         s.Tool(kToolNormalLink);
         s.Drag(150, 130, 450, 310);
       },
       true},
      {"a link made again",
       [](Scene& s) {
         s.Tool(kToolNormalLink);
         // The setup has made this very link already, so the drag adds none and must not mark the
         // document.
         s.Drag(150, 130, 450, 110);
       },
       false},
      {"a link of a kind the node does not make",
       [](Scene& s) {
         s.Tool(kToolTargetLink);
         s.Drag(150, 130, 450, 310);
       },
       false},
      {"a link deleted",
       [](Scene& s) {
         // The box centres are 160, 130 and 475, 118, so at x = 300 the line is at 130 - 140 * 12
         // / 315, about 124.7. The point is within the tolerance of two units.
         s.Click(300, 125);  // on the link's line, between the two boxes
         s.canvas.OnKeyDown(kKeyDelete);
       },
       true},
      {"a node deleted",
       [](Scene& s) {
         s.Click(450, 310);
         s.canvas.OnKeyDown(kKeyDelete);
       },
       true},
      {"the mission node refused",
       [](Scene& s) {
         s.Click(150, 130);
         s.canvas.OnKeyDown(kKeyDelete);
       },
       false},
      {"a node moved",
       [](Scene& s) {
         // The first click selects the node; the drag then starts inside its box and moves it by
         // 50, 90.
         s.Click(450, 310);
         s.Drag(450, 310, 500, 400);
       },
       true},
      {"a corner dragged",
       [](Scene& s) {
         s.Click(450, 310);
         s.Drag(555, 340, 600, 380);  // from the bottom-right handle
       },
       true},
      {"clicks, a band, a drag of nothing, zoom and the wheel",
       [](Scene& s) {
         s.Click(450, 310);
         s.Click(2000, 2000);
         s.Drag(50, 50, 1000, 1000);
         s.Drag(2000, 2000, 2100, 2100);
         s.canvas.OnRButtonDown();
         s.canvas.ZoomIn();
         s.canvas.OnMouseWheel(-250);
       },
       false},
      {"a selected node pressed and let go",
       [](Scene& s) {
         s.Click(450, 310);
         // Press and release at the same point run through the moving code with a distance of
         // zero, which must not count as a move.
         s.Drag(450, 310, 450, 310);
       },
       false},
      {"a dialog ended with OK",
       [](Scene& s) {
         // OK marks the document even though no value was typed; the dialog is not compared with
         // what the node held before.
         s.ui.steps.push_back([](qzEditDialog& d) { d.OnOK(); });
         s.DoubleClick(410, 310);
       },
       true},
      {"a dialog cancelled",
       [](Scene& s) {
         s.ui.steps.push_back([](qzEditDialog& d) { d.OnCancel(); });
         s.DoubleClick(410, 310);
       },
       false},
      {"a node without settings", [](Scene& s) { s.DoubleClick(710, 110); }, false},
  };
  // Each case gets its own document and canvas, so none depends on what an earlier one did. Only
  // ui is shared, and a dialog case queues just the one step its double-click uses up.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CVantoralEditorDoc mission;
    mission.OnNewDocument();
    qzEditToolChoice tools;
    // No window is attached: edits have to work without one to repaint or to scroll.
    qzEditCanvas view(tools, nullptr);
    view.OnInitialUpdate(&mission);
    tools.tool = 8;
    ClickAt(view, 400, 100);
    mission.root->AddLink(mission.nodes.back(), kLinkNormal);
    ClickAt(view, 400, 300);
    auto* plain = new PlainNode;
    plain->SetRect({700, 100, 850, 121});
    mission.AddNode(plain);
    tools.tool = kToolSelect;
    // Clears the selection left by the placing, so that each case begins with nothing selected.
    ClickAt(view, 2000, 2000);
    // Placing and linking marked the document, so the flag is cleared last, right before the
    // action under test.
    mission.SetModifiedFlag(false);
    const size_t links = static_cast<qzEditMission*>(mission.root)->targets.size();
    const size_t nodes = mission.nodes.size();

    Scene scene{mission, view, tools, ui};
    c.act(scene);
    EXPECT_EQ(mission.IsModified(), c.marked);
    // The flag alone could stay clear after a silent edit; the counts show that no link or node
    // came or went.
    if (!c.marked) {
      EXPECT_EQ(static_cast<qzEditMission*>(mission.root)->targets.size(), links) << "it changed nothing";
      EXPECT_EQ(mission.nodes.size(), nodes);
    }
    // Must come before the end of the loop body, where the document is destroyed along with its
    // nodes.
    view.selection.SetDocument(nullptr);
  }
}

TEST_F(CanvasTest, MovingTheMouseOverAViewMakesItsDocumentTheGamesScene) {
  // Creating a second document makes its scene the current one. Moving the mouse over the first
  // document's canvas, with no button held, has to switch it back.
  CVantoralEditorDoc other;
  EXPECT_EQ(qzEditorScene, other.scene.get());
  canvas.OnMouseMove({5, 5}, false);
  EXPECT_EQ(qzEditorScene, document.scene.get());
}

TEST_F(CanvasTest, ScrollSizesOfBoxesAtTheLimitSaturate) {
  document.root->SetRect({INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX});
  // Each step adds 25, so nine lead from 80 to 305. Above 100 % the size outgrows the integer
  // range even after the margin is added, where at 80 % it would still fit.
  for (int i = 0; i < 9; ++i) canvas.ZoomIn();
  EXPECT_EQ(canvas.Zoom(), 305);
  EXPECT_EQ(PointText(window.sizes), std::to_string(INT_MAX) + "," + std::to_string(INT_MAX));
  // Another 25 on top of this would pass the largest integer; the zoom stops there instead of
  // wrapping to a negative number.
  canvas.viewportExtent = {INT_MAX - 3, INT_MAX - 3};
  canvas.ZoomIn();
  EXPECT_EQ(canvas.Zoom(), INT_MAX) << "Zoom More has no limit but the range";
}

}  // namespace
