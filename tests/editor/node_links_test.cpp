// Links between editor nodes: binding kinds to the game part's lists and
// fields, the rules of making a link (with the warning beep), the arrows
// drawn for them and the lines picked under the mouse.
#include "editor/edit_selection.h"
#include "editor/editor_document.h"
#include "editor/nodes/edit_mission.h"
#include "editor/nodes/edit_time_trigger.h"
#include "editor/tool_table.h"
#include "multiplayer/net/net_host_node.h"
#include "tests/editor/editor_fixture.h"

namespace {

// A node whose rules a test switches: normal links in the targets, subject
// links in two lists (new ones into the first), target links in one field.
class RuleNode : public qzEditNodeOf<RuleNode, qzTrigger> {
  QZ_DECLARE_EDITOR_TYPE(RuleNode, qzTrigger)

 public:
  RuleNode() {
    BindLinkList(&targets, kLinkNormal);
    BindLinkList(&subjects, kLinkSubject);
    BindLinkList(&moreSubjects, kLinkSubject);
    BindLinkField(&driver, kLinkTarget);
  }
  bool CanLinkTo(qzEditNode*, int32_t) override { return !refuseTo; }
  bool AcceptsLinkFrom(qzEditNode*, int32_t) override { return !refuseFrom; }

  std::vector<int32_t> subjects;
  std::vector<int32_t> moreSubjects;
  int32_t driver = 0;
  bool refuseTo = false;
  bool refuseFrom = false;
};

// An entity of the scene that is no editor node.
class Stranger : public qzEntity {
  QZ_DECLARE_TYPE(Stranger)
};

class LinkTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    selection.SetDocument(&document);
  }
  template <class T = RuleNode>
  T* Place(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto* node = new T;
    node->SetRect({left, top, right, bottom});
    document.AddNode(node);
    return node;
  }
  // The link tool's drag: down on the source, up on the target.
  void DragLink(qzEditLabelNode* from, qzEditLabelNode* to, int32_t kind) {
    const qzEditPoint a = from->Centre();
    const qzEditPoint b = to ? to->Centre() : qzEditPoint{-500, -500};
    selection.Click(a.x, a.y, true);
    selection.FinishLink(b.x, b.y, kind);
  }

  CVantoralEditorDoc document;
  qzEditSelection selection;
};

TEST_F(LinkTest, ALinkIsMadeOnlyWhenTheKindIsBoundAndBothNodesAllowIt) {
  struct Case {
    const char* why;
    int32_t kind;
    std::function<void(RuleNode& a, RuleNode& b)> arrange;
    bool made;
    bool beeps;
  };
  const Case cases[] = {
      {"a normal link", kLinkNormal, [](RuleNode&, RuleNode&) {}, true, false},
      {"a kind the source does not bind is ignored", kLinkAlternate, [](RuleNode&, RuleNode&) {}, false, false},
      {"the source refuses", kLinkNormal, [](RuleNode& a, RuleNode&) { a.refuseTo = true; }, false, true},
      {"the target refuses", kLinkNormal, [](RuleNode&, RuleNode& b) { b.refuseFrom = true; }, false, true},
      {"a source that skips the target's check", kLinkNormal,
       [](RuleNode& a, RuleNode& b) {
         b.refuseFrom = true;
         a.skipTargetCheck = 1;
       },
       true, false},
      {"the unbound kind is ignored before the rules", kLinkAlternate,
       [](RuleNode& a, RuleNode&) { a.refuseTo = true; }, false, false},
  };
  int32_t y = 0;
  for (const Case& c : cases) {
    RuleNode* a = Place(0, y, 100, y + 40);
    RuleNode* b = Place(300, y, 400, y + 40);
    y += 100;
    c.arrange(*a, *b);
    ui.beeps.clear();
    DragLink(a, b, c.kind);
    bool found = false;
    a->ForEachLinkId(c.kind, [&](int32_t id) { found = found || id == b->EntityId(); });
    EXPECT_EQ(found, c.made) << c.why;
    EXPECT_EQ(ui.beeps, c.beeps ? std::vector<uint32_t>{kBoxIconWarning} : std::vector<uint32_t>{}) << c.why;
    EXPECT_EQ(selection.selectedNodes, std::vector<qzEditLabelNode*>{b}) << c.why << ": the target ends selected";
  }
}

TEST_F(LinkTest, NoLinkWithoutOneSourceOrWithoutAnotherNodeAtTheRelease) {
  RuleNode* a = Place(0, 0, 100, 40);
  RuleNode* b = Place(300, 0, 400, 40);
  DragLink(a, a, kLinkNormal);
  DragLink(a, nullptr, kLinkNormal);
  EXPECT_TRUE(a->targets.empty()) << "to itself, and to empty canvas";
  EXPECT_TRUE(selection.selectedNodes.empty()) << "the release on empty canvas cleared the selection";

  selection.Select(a, true);
  selection.Select(b, false);
  selection.Click(a->Centre().x, a->Centre().y, true);
  EXPECT_EQ(selection.selectedNodes.size(), 2u) << "pressing on one node of a group keeps the group";
  selection.FinishLink(b->Centre().x, b->Centre().y, kLinkNormal);
  EXPECT_TRUE(a->targets.empty()) << "two sources: no link";
}

TEST_F(LinkTest, ListsTakeEveryLinkOnceAndAFieldHoldsTheLastOne) {
  RuleNode* a = Place(0, 0, 100, 40);
  RuleNode* b = Place(300, 0, 400, 40);
  RuleNode* c = Place(0, 300, 100, 340);
  DragLink(a, b, kLinkNormal);
  DragLink(a, b, kLinkNormal);
  EXPECT_EQ(a->targets, std::vector<int32_t>{b->EntityId()}) << "a link that exists is not made twice";

  a->moreSubjects = {c->EntityId()};
  DragLink(a, c, kLinkSubject);
  EXPECT_TRUE(a->subjects.empty()) << "a link in the second bound list exists already";
  DragLink(a, b, kLinkSubject);
  EXPECT_EQ(a->subjects, std::vector<int32_t>{b->EntityId()}) << "new links go into the first list";

  DragLink(a, b, kLinkTarget);
  DragLink(a, c, kLinkTarget);
  EXPECT_EQ(a->driver, c->EntityId()) << "a second link of a field-bound kind replaces the first";
  a->RemoveLink(b, kLinkTarget);
  EXPECT_EQ(a->driver, 0) << "removing from a field clears it whatever it held";
  a->RemoveLink(c, kLinkSubject);
  EXPECT_EQ(a->moreSubjects, std::vector<int32_t>{c->EntityId()}) << "removal works on the first list only";
}

TEST_F(LinkTest, TheRootLinksNormallyToOtherNodesOnly) {
  auto* root = Place<qzEditMission>(0, 0, 120, 60);
  auto* other = Place<qzEditMission>(0, 200, 120, 260);
  auto* time = Place<qzEditTimeTrigger>(300, 0, 450, 37);
  for (int32_t kind : {kLinkSubject, kLinkTarget, kLinkAlternate}) DragLink(root, time, kind);
  EXPECT_TRUE(root->targets.empty());
  EXPECT_TRUE(ui.beeps.empty()) << "the unbound kinds are refused silently";
  DragLink(root, other, kLinkNormal);
  EXPECT_EQ(ui.beeps, std::vector<uint32_t>{kBoxIconWarning}) << "another root refuses with the beep";
  DragLink(root, time, kLinkNormal);
  EXPECT_EQ(root->targets, std::vector<int32_t>{time->EntityId()});
  DragLink(time, root, kLinkNormal);
  EXPECT_EQ(time->targets, std::vector<int32_t>{root->EntityId()}) << "other nodes may link to the root";
  root->RemoveLink(time, kLinkAlternate);
  EXPECT_TRUE(root->targets.empty()) << "the root's removal ignores the kind";
}

TEST_F(LinkTest, ArrowsRunBorderToBorderInTheirKindsPenAndRedWhenPicked) {
  RuleNode* a = Place(0, 0, 100, 40);
  RuleNode* b = Place(300, 0, 400, 40);
  a->targets = {b->EntityId(), 9999};
  a->subjects = {b->EntityId()};
  a->driver = b->EntityId();
  const qzEditSelectedLink picked{a->EntityId(), b->EntityId(), kLinkSubject};
  RecordingPainter painter;
  a->DrawLinks(document.Index(), {picked}, painter);
  EXPECT_EQ(painter.calls,
            (std::vector<std::string>{
                "save", "line 100,20 300,20 1 0,0,0", "line 280,16 300,20 1 0,0,0", "line 300,20 280,24 1 0,0,0",
                "restore", "save", "restore",  // 9999 is no node: nothing drawn
                "save", "line 100,20 300,20 2 255,0,0", "line 280,16 300,20 2 255,0,0", "line 300,20 280,24 2 255,0,0",
                "restore",  // the picked subject link
                "save", "line 100,20 300,20 1 0,0,255", "line 280,16 300,20 1 0,0,255", "line 300,20 280,24 1 0,0,255",
                "restore",  // the target link in its field
            }));

  // Two boxes about one centre: no line and no arrowhead.
  RuleNode* c = Place(25, 10, 75, 30);
  a->targets = {c->EntityId()};
  a->subjects.clear();
  a->driver = 0;
  painter.calls.clear();
  a->DrawLinks(document.Index(), {}, painter);
  EXPECT_EQ(painter.calls, (std::vector<std::string>{"save", "restore", "save", "restore"}))
      << "the normal link, and the field holding 0";
}

TEST_F(LinkTest, ClicksNearALinePickItAndClicksElsewhereClearTheSelection) {
  RuleNode* a = Place(0, 0, 100, 40);
  RuleNode* b = Place(300, 200, 400, 240);  // centres (50, 20) and (350, 220)
  RuleNode* c = Place(600, 0, 700, 40);     // centre (650, 20)
  a->targets = {b->EntityId()};
  a->driver = c->EntityId();
  selection.Select(b, true);
  EXPECT_TRUE(selection.Click(200, 122, true)) << "two units from the line y = 20 + (x - 50) * 2 / 3";
  EXPECT_TRUE(selection.selectedNodes.empty()) << "clicking empty canvas first cleared the nodes";
  EXPECT_EQ(selection.selectedLinks, (std::vector<qzEditSelectedLink>{{a->EntityId(), b->EntityId(), kLinkNormal}}));
  EXPECT_FALSE(selection.Click(400, 18, true)) << "a horizontal line's box is the line itself";
  EXPECT_TRUE(selection.Click(400, 20, false)) << "the target link, on its y";
  EXPECT_EQ(selection.selectedLinks, (std::vector<qzEditSelectedLink>{{a->EntityId(), c->EntityId(), kLinkTarget}}))
      << "a click that hits no node clears the links before it picks, Ctrl or not";
  EXPECT_FALSE(selection.Click(200, 125, true)) << "five units off the line";
  EXPECT_TRUE(selection.selectedLinks.empty());
  EXPECT_TRUE(qzEditorSelection.empty());
}

// A pick visits the kinds in order and every list bound to a kind, and
// never a field whose binding was taken back.
TEST_F(LinkTest, APickVisitsEveryBoundKindAndListInOrder) {
  RuleNode* a = Place(0, 0, 100, 40);
  RuleNode* b = Place(300, 200, 400, 240);  // centres (50, 20) and (350, 220)
  RuleNode* c = Place(600, 0, 700, 40);     // centre (650, 20)
  a->moreSubjects = {b->EntityId()};
  EXPECT_TRUE(selection.Click(200, 120, true));
  EXPECT_EQ(selection.selectedLinks, (std::vector<qzEditSelectedLink>{{a->EntityId(), b->EntityId(), kLinkSubject}}))
      << "the kind's second list";
  a->targets = {b->EntityId()};
  EXPECT_TRUE(selection.Click(200, 120, true));
  EXPECT_EQ(selection.selectedLinks, (std::vector<qzEditSelectedLink>{{a->EntityId(), b->EntityId(), kLinkNormal}}))
      << "the normal kind comes first";
  a->driver = c->EntityId();
  EXPECT_TRUE(selection.Click(400, 20, true)) << "the field's link";
  a->BindLinkField(nullptr, kLinkTarget);
  EXPECT_FALSE(selection.Click(400, 20, true)) << "the field no longer bound";
  EXPECT_FALSE(a->AcceptsLink(kLinkTarget));
}

// The types whose kind holds one link refuse another while it is set. A
// field that kept the ID of a deleted node held a link no one could see or
// pick, and every new link of its kind was refused without a beep until the
// mission was saved and opened again. Deleting a node clears the fields that
// name it, and a field that names no node of the document counts as empty.
TEST_F(LinkTest, ASingleLinkFieldTakesANewLinkOnceItsNodeIsGone) {
  const struct {
    int32_t tool;
    int32_t kind;
  } rows[] = {
      {21, kLinkSubject},  // camera subject
      {22, kLinkSubject},  // sound subject
      {29, kLinkTarget},   // create-ped target
      {32, kLinkSubject},  // trigger-target subject
      {40, kLinkTarget},   // control-item target
      {58, kLinkTarget},   // MP-action target
  };
  BuildToolTable();
  Stranger stranger;
  document.scene->AddEntity(&stranger);
  int32_t y = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf8(ToolEntry(row.tool).name));
    qzEditLabelNode* source = ToolFactory(row.tool)->CreateNew();
    source->SetRect({0, y, 150, y + 40});
    document.AddNode(source);
    auto* first = Place<qzEditTimeTrigger>(300, y, 450, y + 37);
    auto* second = Place<qzEditTimeTrigger>(600, y, 750, y + 37);
    y += 100;
    auto linked = [&] {
      std::vector<int32_t> ids;
      source->ForEachLinkId(row.kind, [&](int32_t id) { ids.push_back(id); });
      return ids;
    };
    DragLink(source, first, row.kind);
    ASSERT_EQ(linked(), std::vector<int32_t>{first->EntityId()});
    DragLink(source, second, row.kind);
    EXPECT_EQ(linked(), std::vector<int32_t>{first->EntityId()}) << "one link at a time";

    selection.Select(first, true);
    selection.DeleteSelectedNodes();
    EXPECT_EQ(linked(), std::vector<int32_t>{0}) << "the deleted node's ID is cleared";
    ui.beeps.clear();
    DragLink(source, second, row.kind);
    EXPECT_EQ(linked(), std::vector<int32_t>{second->EntityId()}) << "a new link is made";
    EXPECT_TRUE(ui.beeps.empty());

    // An ID that names no node of the document, as a stray one would.
    *source->linkFields[row.kind] = stranger.GetId();
    EXPECT_TRUE(source->AcceptsLink(row.kind));
    *source->linkFields[row.kind] = 999999;
    EXPECT_TRUE(source->AcceptsLink(row.kind));
    *source->linkFields[row.kind] = second->EntityId();
    EXPECT_FALSE(source->AcceptsLink(row.kind));
  }
  document.scene->RemoveEntity(&stranger);
}

TEST_F(LinkTest, ANodeIsFoundBehindAnIdOnlyWhenItsGamePartAnswers) {
  RuleNode* a = Place(0, 0, 100, 40);
  Stranger stranger;
  document.scene->AddEntity(&stranger);
  EXPECT_EQ(document.NodeOf(a->EntityId()), a);
  EXPECT_EQ(document.NodeOf(stranger.GetId()), nullptr) << "an entity that leaves the slot empty";
  EXPECT_EQ(document.NodeOf(0), nullptr);
  EXPECT_EQ(document.NodeOf(-7), nullptr);
  qzEditLabelNode* slot = nullptr;
  a->GetEntity()->HandleMessage(qzGetNodeMessage.id, &slot, static_cast<int32_t>(sizeof slot), 0);
  EXPECT_EQ(slot, a);
  document.scene->RemoveEntity(&stranger);
  const int32_t id = a->EntityId();
  document.RemoveNode(a);
  EXPECT_EQ(document.NodeOf(id), nullptr) << "a deleted node is not found";
}

}  // namespace
