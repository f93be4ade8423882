// Selection and graph editing: clicks, Ctrl, the rubber band, the IDs the
// game is given, deleting links and nodes (the root refusing), and what a
// deletion or a closing document leaves behind in other views and the game.
#include "editor/edit_selection.h"
#include "editor/editor_document.h"
#include "editor/nodes/edit_mission.h"
#include "editor/nodes/edit_time_trigger.h"
#include "multiplayer/net/net_host_node.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Each case drives a selection attached to a fresh document and checks three places that must
// agree: the selection's own lists, the flags on the nodes and the global list of IDs the game
// reads. The nodes stand in the order root, a, b, c, which hit tests and bands depend on. The
// three placed nodes are 150 by 37 and lie apart, so a point or band can take one without the
// others.
class SelectionTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    document = std::make_unique<CVantoralEditorDoc>();
    ASSERT_TRUE(document->OnNewDocument());
    root = document->root;
    selection.SetDocument(document.get());
    a = Place(0, 0, 150, 37);
    b = Place(300, 0, 450, 37);
    c = Place(0, 300, 150, 337);
  }
  // The selection lets go of the document before the document is destroyed, and both steps come
  // before the base fixture is taken down. A case that has already reset the document passes
  // through here unharmed, as a second reset does nothing.
  void TearDown() override {
    selection.SetDocument(nullptr);
    document.reset();
    EditorTest::TearDown();
  }
  // The node goes to the document and is never deleted here; the returned pointer is good only
  // until the node is deleted or the document closes.
  qzEditTimeTrigger* Place(int32_t l, int32_t t, int32_t r, int32_t bottom) {
    auto* node = new qzEditTimeTrigger;
    node->SetRect({l, t, r, bottom});
    document->AddNode(node);
    return node;
  }
  static int32_t Id(qzEditNode* node) { return node->EntityId(); }

  std::unique_ptr<CVantoralEditorDoc> document;
  qzEditSelection selection;
  qzEditLabelNode* root = nullptr;
  qzEditTimeTrigger* a = nullptr;
  qzEditTimeTrigger* b = nullptr;
  qzEditTimeTrigger* c = nullptr;
};

TEST_F(SelectionTest, ClicksSelectAndPublishTheGamePartsIdsInSelectionOrder) {
  // The last argument is true for a plain click and false for one with Ctrl held.
  EXPECT_TRUE(selection.Click(10, 10, true));
  EXPECT_EQ(qzEditorSelection, std::vector<int32_t>{Id(a)}) << "exactly the selected node's ID";
  EXPECT_TRUE(selection.Click(310, 10, false));
  EXPECT_EQ(qzEditorSelection, (std::vector<int32_t>{Id(a), Id(b)})) << "Ctrl adds";
  // Emptied by hand, so the next check can pass only if the click publishes the list again.
  qzEditorSelection.clear();
  EXPECT_TRUE(selection.Click(10, 10, false));
  EXPECT_EQ(qzEditorSelection, (std::vector<int32_t>{Id(a), Id(b)}))
      << "Ctrl on a selected node keeps all, republished";
  EXPECT_TRUE(selection.Click(10, 10, true));
  EXPECT_EQ(selection.selectedNodes.size(), 2u) << "a plain click on one of a group keeps the group to drag";
  EXPECT_TRUE(a->selected && b->selected && !c->selected);

  // Put in directly, so the click on empty ground has a link to clear as well as nodes.
  selection.selectedLinks.push_back({Id(root), Id(a), kLinkNormal});
  EXPECT_FALSE(selection.Click(1000, 1000, true));
  EXPECT_TRUE(selection.selectedNodes.empty());
  EXPECT_TRUE(selection.selectedLinks.empty());
  EXPECT_TRUE(qzEditorSelection.empty()) << "an empty click publishes an empty list";
  EXPECT_FALSE(a->selected || b->selected);
}

TEST_F(SelectionTest, AFirstNodeInDocumentOrderWinsAHitWhereNodesOverlap) {
  qzEditTimeTrigger* over = Place(10, 10, 160, 47);
  EXPECT_EQ(selection.HitNode(20, 20, true), a) << "the node made earlier, although drawn under";
  // The point is 8 units beyond the right and bottom edges of a, which end at 150 and 37, but
  // still within the later node, which ends at 160 and 47.
  EXPECT_EQ(selection.HitNode(158, 45, true), over) << "past the selected node's handle";
}

TEST_F(SelectionTest, TheBandSelectsEnclosedNodesAndCtrlKeepsTheOthers) {
  selection.Select(c, true);
  // The band spans y from -10 to 40, so it encloses a and b, which end at 37, and misses c, which
  // starts at 300. False adds to what is selected, so c stays first.
  selection.SelectInBand(-10, -10, 600, 40, false);
  EXPECT_EQ(selection.selectedNodes, (std::vector<qzEditLabelNode*>{c, a, b}));
  selection.SelectInBand(-10, -10, 200, 200, true);
  EXPECT_EQ(selection.selectedNodes, (std::vector<qzEditLabelNode*>{a})) << "crossing the root selects it not";
}

TEST_F(SelectionTest, DeleteRemovesTheSelectedLinksThenTheNodes) {
  a->targets = {Id(b), Id(c)};
  b->targets = {Id(c)};
  // The second link names an ID that no node here has; deleting it must not stop the rest.
  selection.selectedLinks = {{Id(a), Id(b), kLinkNormal}, {Id(a), 12345, kLinkNormal}};
  selection.Select(a, false);
  // The ID is read first because the node is gone after the deletion.
  const int32_t idA = Id(a);
  selection.DeleteSelection();
  EXPECT_TRUE(selection.selectedLinks.empty());
  EXPECT_EQ(document->nodes, (std::vector<qzEditLabelNode*>{root, b, c}));
  EXPECT_EQ(document->scene->FindEntity(idA), nullptr) << "its game part left the scene";

  // A deleted node's ID stays in the lists that named it; it is drawn and
  // picked no more.
  static_cast<qzEditMission*>(root)->targets = {Id(b)};
  selection.Select(b, true);
  const int32_t idB = Id(b);
  selection.DeleteSelection();
  EXPECT_EQ(static_cast<qzEditMission*>(root)->targets, std::vector<int32_t>{idB});
  RecordingPainter painter;
  root->DrawLinks(document->Index(), {}, painter);
  EXPECT_TRUE(painter.Only("line").empty());
  EXPECT_FALSE(selection.PickLinkAt(250, 60, true));
}

TEST_F(SelectionTest, TheRootRefusesWithItsBoxAndStaysSelectedWhileTheOthersGo) {
  // The root is selected between the two others, so b goes only if the deletion carries on after
  // the refusal.
  selection.Select(a, true);
  selection.Select(root, false);
  selection.Select(b, false);
  selection.DeleteSelectedNodes();
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Root mission node cannot be deleted",
                                         "Error: There must always be a mission node", kBoxIconError}}));
  EXPECT_EQ(document->nodes, (std::vector<qzEditLabelNode*>{root, c}));
  EXPECT_EQ(selection.selectedNodes, std::vector<qzEditLabelNode*>{root}) << "listed";
  EXPECT_TRUE(root->selected) << "and flagged";
  EXPECT_EQ(qzEditorSelection, std::vector<int32_t>{Id(root)});
}

// Two views of one document select apart; a node deleted in one used to stay
// in the other's selection, which then dragged and drew a freed node.
TEST_F(SelectionTest, ANodeDeletedInOneViewLeavesEveryViewsSelection) {
  qzEditSelection other;
  other.SetDocument(document.get());
  other.Select(a, true);
  other.Select(c, false);
  selection.Select(a, true);
  selection.DeleteSelectedNodes();
  EXPECT_EQ(other.selectedNodes, std::vector<qzEditLabelNode*>{c});
  // The drag moves by 10 in both directions, taking c from 0,300 to 10,310.
  other.DragSelected(10, 310, 20, 320);
  EXPECT_EQ(RectText(c->GetRect()), "10,310,160,347");
  other.SetDocument(nullptr);
}

TEST_F(SelectionTest, AClosingDocumentTakesItsSceneAndSelectionFromTheGame) {
  selection.Select(a, true);
  CVantoralEditorDoc second;
  ASSERT_TRUE(second.OnNewDocument());
  EXPECT_EQ(qzEditorScene, second.scene.get()) << "the newest document's scene";
  qzEditSelection view;
  view.SetDocument(&second);
  view.Select(second.root, true);
  const std::vector<int32_t> published = qzEditorSelection;
  // The game is pointed back at the first document's scene, so that closing it has something to
  // clear.
  qzEditorScene = document->scene.get();
  selection.SetDocument(nullptr);
  document.reset();
  EXPECT_EQ(qzEditorScene, nullptr) << "the closed document's scene";
  EXPECT_EQ(qzEditorSelection, published) << "the other document's selection stays";

  view.Select(second.root, true);
  // Cleared so that the next check shows that constructing a document sets the scene, even before
  // a mission is made in it.
  qzEditorScene = nullptr;
  {
    CVantoralEditorDoc third;
    EXPECT_EQ(qzEditorScene, third.scene.get());
    qzEditorScene = second.scene.get();
  }
  EXPECT_EQ(qzEditorScene, second.scene.get()) << "another document's scene stays";
  EXPECT_EQ(view.document, &second);
}

TEST_F(SelectionTest, AViewOutlivingItsDocumentLetsItGo) {
  auto view = std::make_unique<qzEditSelection>();
  view->SetDocument(document.get());
  view->Select(a, true);
  // The fixture's own selection is detached, leaving the view as the one still attached when the
  // document closes.
  selection.SetDocument(nullptr);
  document.reset();
  EXPECT_EQ(view->document, nullptr);
  EXPECT_TRUE(view->selectedNodes.empty());
  EXPECT_TRUE(qzEditorSelection.empty()) << "its selection named the closed document's nodes";
}

}  // namespace
