// What each node class loads from files of each content version: every field
// that came in later is read from its since value on and keeps its default
// one version below.
#include <sstream>

#include "script/flow_actions.h"
#include "script/logic_triggers.h"
#include "script/script_parameter.h"
#include "script/start_trigger.h"
#include "script/trigger_target.h"
#include "tests/script/script_fixture.h"

namespace {

// An empty text prints as "-", so a field that stayed empty still keeps its place in the line and
// can't be mistaken for a lost column.
std::string Narrow(const qzWideString& text) { return text.empty() ? "-" : qzWideToUtf8(text); }

// The comma goes in front of every item but the first, and an empty list gives an empty string: a
// team without names therefore prints as "0:1:;".
template <class List>
std::string Joined(const List& items) {
  std::ostringstream out;
  for (size_t i = 0; i < items.size(); ++i) out << (i ? "," : "") << items[i];
  return out.str();
}

// The loaded fields of a node, one short word each.
std::string Fields(qzEntity* entity) {
  std::ostringstream out;
  // The first cast that succeeds picks the branch, so a class derived from one tested earlier
  // would print as its base. A class without a branch, such as qzDelayTrigger, prints the common
  // tail alone.
  if (auto* n = dynamic_cast<qzStartTrigger*>(entity)) {
    // The int() casts keep small integer fields readable: a char-sized one would otherwise stream
    // as a character.
    out << "P" << int(n->pauseOnStart) << " A" << int(n->allowStart) << " N" << n->missionName << " D"
        << n->missionDescription << " " << Narrow(n->internalName) << " " << Narrow(n->imageName) << " M"
        << int(n->multiplayer) << " T[";
    // Names are narrowed before Joined() streams them. The line `team 2 7 "A" "B"` comes out as
    // "2:7:A,B;".
    for (const qzStartTeam& team : n->teams) {
      std::vector<std::string> names;
      for (const qzWideString& name : team.names) names.push_back(Narrow(name));
      out << team.index << ":" << team.name << ":" << Joined(names) << ";";
    }
    out << "] R" << n->respect << " $" << n->money << " C" << n->contacts << " AI" << n->aiMode << " O"
        << int(n->playOnce) << " F[";
    // Every slot is printed, filled or not, so the output also shows which slot a car landed in:
    // `forcedCar 2 "Van" -1` gives "-/0;-/0;Van/-1;-/0;", the third of four.
    for (const qzForcedCar& car : n->forcedCars) out << Narrow(car.name) << "/" << car.colour << ";";
    out << "]";
  } else if (auto* n = dynamic_cast<qzCountTrigger*>(entity)) {
    // No description sets count; the rows expect it to equal initialCount after loading, 4 giving
    // "count4" and the default 0 giving "count0".
    out << n->initialCount << " " << n->limit << " " << n->op << " count" << n->count;
  } else if (auto* n = dynamic_cast<qzKeyTrigger*>(entity)) {
    out << n->mode << " keys" << Joined(n->keys);
  } else if (auto* n = dynamic_cast<qzRandomTrigger*>(entity)) {
    out << n->pickCount;
  } else if (auto* n = dynamic_cast<qzTimeTrigger*>(entity)) {
    out << n->duration;
  } else if (auto* n = dynamic_cast<qzCompareTrigger*>(entity)) {
    out << n->mode << " " << n->secondSources.size() << " " << n->firstSources.size() << " "
        << n->alternateTargets.size();
  } else if (auto* n = dynamic_cast<qzControlItem*>(entity)) {
    // The source is printed only as set or not set, which keeps entity ids out of the expected
    // strings. The parentheses are needed because << binds tighter than !=.
    out << n->subjects.size() << " " << n->item << " " << n->action << " " << (n->driverTargetSource != 0) << " "
        << int(n->lastEntityOnly);
  } else if (auto* n = dynamic_cast<qzTriggerTarget*>(entity)) {
    // The parent is compared with the node's own id because kPlace names the node as its own
    // parent; 1 means the reference resolved to the loaded entity.
    out << n->position.x << "," << n->position.y << "," << n->position.z << " " << n->rotation.x << "," << n->rotation.y
        << "," << n->rotation.z << "," << n->rotation.w << " " << (n->parent == entity->GetId());
  } else if (auto* n = dynamic_cast<qzScriptParameter*>(entity)) {
    out << Narrow(n->name);
  } else if (auto* n = dynamic_cast<qzScriptClean*>(entity)) {
    out << int(n->cleanWorld) << " " << int(n->destroyNodes);
  } else if (auto* n = dynamic_cast<qzScriptLink*>(entity)) {
    out << Narrow(n->scriptName);
  } else if (auto* n = dynamic_cast<qzTimeScalar*>(entity)) {
    // The timer has no line in the descriptions either. The rows expect the sum of the three
    // phases: 1 + 2 + 1 gives "timer4", and the defaults 0.5 + 10 + 0.5 give "timer11".
    out << n->scalar << " " << n->fadeIn << " " << n->wait << " " << n->fadeOut << " timer" << n->timer;
  } else if (auto* n = dynamic_cast<qzTextNote*>(entity)) {
    out << Narrow(n->text);
  }
  // The tail is read through the base class without a check, so the entity passed in must be a
  // qzTrigger.
  auto* trigger = dynamic_cast<qzTrigger*>(entity);
  out << " |" << trigger->rect[0] << " t" << trigger->targets.size() << " e" << int(trigger->enabled);
  return out.str();
}

struct FieldCase {
  int32_t version;
  // Must start with the class name and end without a newline, since the test puts it straight
  // after "node n " and continues with "\n  rect".
  const char* node;      // the class and its field lines
  const char* expected;  // Fields() of what loaded
};

// Each value differs from the default expected at version 12, so a loaded field can't pass for a
// skipped one: playOnce is 0 against 1, aiMode 4 against 2.
const char* const kStart = R"(qzStartTrigger
  pauseOnStart 1
  allowStart 3
  missionName 100
  missionDescription 101
  internalName "In"
  imageName "Im"
  multiplayer 1
  team 2 7 "A" "B"
  team 0 1
  respect 5
  money -6
  contacts 7
  aiMode 4
  playOnce 0
  forcedCar 2 "Van" -1)";

const char* const kControl = "qzControlItem\n subjects n n\n item 0\n action 0\n driverTarget n\n lastEntityOnly 1";
// One second source against two first sources, so swapping the two lists would change the output.
const char* const kCompare = "qzCompareTrigger\n mode 1\n secondSources n\n firstSources n n\n alternateTargets n";
// The rotation has unit length (4 x 0.25 = 1), so normalising it would change nothing, and it is
// distinct from the identity 0,0,0,1 expected at version 14.
const char* const kPlace = "qzTriggerTarget\n position 1 2 3\n rotation 0.5 0.5 0.5 0.5\n parent n";

// The parameter interface is mixed in beside ScriptTest, so TEST_P and TEST_F can share the
// fixture; a TEST_F body has no parameter and must not call GetParam().
class NodeFields : public ScriptTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(NodeFields, LoadTheFieldsTheirVersionHolds) {
  // The description holds all the field lines whatever the version, leaving the version alone to
  // decide what loads. The node targets itself, which gives "t1" without a second node.
  const std::string description = "version " + std::to_string(GetParam().version) + "\nroots n\nnode n " +
                                  GetParam().node + "\n  rect 9 0 0 0\n  targets n\n";
  const auto roots = Load(description);
  // Stops the test before roots[0] is read from an empty list.
  ASSERT_EQ(roots.size(), 1u);
  ASSERT_NE(scene.FindEntity(roots[0]), nullptr);
  EXPECT_EQ(Fields(scene.FindEntity(roots[0])), GetParam().expected);
}

// The versions come in pairs around each change: 12/13 for allowStart and the texts, 17/18 for
// multiplayer and teams, 19/20 for pauseOnStart, 24/25 for respect, money and contacts, 26/27 for
// aiMode, 30/31 for playOnce, 32/33 for forced cars. A new gated field needs its own pair.
INSTANTIATE_TEST_SUITE_P(
    StartTrigger, NodeFields,
    ::testing::Values(
        FieldCase{12, kStart, "P0 A0 N0 D0 - - M0 T[] R0 $0 C0 AI2 O1 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{13, kStart, "P0 A3 N100 D101 In Im M0 T[] R0 $0 C0 AI2 O1 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{17, kStart, "P0 A3 N100 D101 In Im M0 T[] R0 $0 C0 AI2 O1 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{18, kStart, "P0 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R0 $0 C0 AI2 O1 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{19, kStart, "P0 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R0 $0 C0 AI2 O1 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{20, kStart, "P1 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R0 $0 C0 AI2 O1 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{24, kStart, "P1 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R0 $0 C0 AI2 O1 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{25, kStart,
                  "P1 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R5 $-6 C7 AI2 O1 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{26, kStart,
                  "P1 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R5 $-6 C7 AI2 O1 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{27, kStart,
                  "P1 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R5 $-6 C7 AI4 O1 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{30, kStart,
                  "P1 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R5 $-6 C7 AI4 O1 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{31, kStart,
                  "P1 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R5 $-6 C7 AI4 O0 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{32, kStart,
                  "P1 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R5 $-6 C7 AI4 O0 F[-/0;-/0;-/0;-/0;] |9 t1 e1"},
        FieldCase{33, kStart,
                  "P1 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R5 $-6 C7 AI4 O0 F[-/0;-/0;Van/-1;-/0;] |9 t1 e1"}));

// Each class has one gated field, tested just below and at its version: alternateTargets at 6,
// lastEntityOnly at 17, rotation at 15.
INSTANTIATE_TEST_SUITE_P(GatedNodes, NodeFields,
                         ::testing::Values(FieldCase{5, kCompare, "1 1 2 0 |9 t1 e1"},
                                           FieldCase{6, kCompare, "1 1 2 1 |9 t1 e1"},
                                           FieldCase{16, kControl, "2 0 0 1 0 |9 t1 e1"},
                                           FieldCase{17, kControl, "2 0 0 1 1 |9 t1 e1"},
                                           FieldCase{14, kPlace, "1,2,3 0,0,0,1 1 |9 t1 e1"},
                                           FieldCase{15, kPlace, "1,2,3 0.5,0.5,0.5,0.5 1 |9 t1 e1"}));

// Rows with field lines use version 0 to show that those fields need no minimum version; a bare
// class name shows the defaults. The qzScriptClean row does both, as its second number is the
// default of destroyNodes.
INSTANTIATE_TEST_SUITE_P(
    UngatedNodes, NodeFields,
    ::testing::Values(FieldCase{0, "qzCountTrigger\n initialCount 4\n limit -3\n operator 6", "4 -3 6 count4 |9 t1 e1"},
                      FieldCase{35, "qzCountTrigger", "0 0 2 count0 |9 t1 e1"},
                      FieldCase{0, "qzKeyTrigger\n mode 2\n keys 1 2 3", "2 keys1,2,3 |9 t1 e1"},
                      FieldCase{35, "qzKeyTrigger", "0 keys57,156,28 |9 t1 e1"},
                      FieldCase{0, "qzRandomTrigger\n pickCount 3", "3 |9 t1 e1"},
                      FieldCase{0, "qzTimeTrigger\n duration 2.5", "2.5 |9 t1 e1"},
                      FieldCase{0, "qzScriptParameter\n name \"Players\"", "Players |9 t1 e1"},
                      FieldCase{0, "qzScriptClean\n cleanWorld 0", "0 1 |9 t1 e1"},
                      FieldCase{0, "qzScriptLink\n scriptName \"Next\"", "Next |9 t1 e1"},
                      FieldCase{0, "qzTimeScalar\n scalar 0.5\n fadeIn 1\n wait 2\n fadeOut 1",
                                "0.5 1 2 1 timer4 |9 t1 e1"},
                      FieldCase{35, "qzTimeScalar", "1 0.5 10 0.5 timer11 |9 t1 e1"},
                      FieldCase{0, "qzTextNote", "Text |9 t1 e1"}, FieldCase{0, "qzDelayTrigger", " |9 t1 e1"},
                      FieldCase{0, "qzDisableTrigger", " |9 t1 e1"}, FieldCase{0, "qzDummyTrigger", " |9 t1 e1"},
                      FieldCase{0, "qzEnableTrigger", " |9 t1 e1"}, FieldCase{0, "qzEntityCache", " |9 t1 e1"}));

TEST_F(NodeFields, AHeaderOnlyLoadLeavesTheStartTriggerWithoutTargets) {
  // Passing false asks for the header only. The start trigger's own fields still load, but rect
  // stays 0 instead of 9 and neither of the two targets is kept.
  const auto roots =
      Load(std::string("roots n\nnode n ") + kStart + "\n  rect 9 0 0 0\n  targets n m\nnode m qzDummyTrigger", false);
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(Fields(scene.FindEntity(roots[0])),
            "P1 A3 N100 D101 In Im M1 T[2:7:A,B;0:1:;] R5 $-6 C7 AI4 O0 F[-/0;-/0;Van/-1;-/0;] |0 t0 e1");
  // Only the start trigger was made; the dummy trigger m was left out.
  EXPECT_EQ(Nodes().size(), 1u);
}

}  // namespace
