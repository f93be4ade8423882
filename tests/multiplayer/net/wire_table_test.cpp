// What may pass the wire table, against the table written apart in
// net_formats.py: every message of it and some no peer may send, both
// directions, every kind of target and sizes around each row's bounds.
#include "multiplayer/net/wire_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/core/hash.h"
#include "multiplayer/net/net_host_node.h"
#include "tests/multiplayer/net/net_fixture.h"

namespace {

QZ_MESSAGE(qzUnrelatedMessage);

TEST(WireTable, AdmitsExactlyWhatTheDescriptionAllows) {
  const std::string expected = NetFormats("verdicts");
  // The loop below would run zero times on empty output, so the test stops here instead of
  // comparing nothing.
  ASSERT_FALSE(expected.empty());

  qzNetHostNode scene;
  std::vector<Delivery> log;
  // The last argument is the owner. 42 is also the sender given for frames to the host, so the
  // sender owns the first two probes but not the third, which belongs to 43.
  Probe takes(&log, {}, 42), ignores(&log, {qzUnrelatedMessageMessage.id}, 42), others(&log, {}, 43);
  scene.AddEntityWithId(&takes, 10);
  scene.AddEntityWithId(&ignores, 11);
  scene.AddEntityWithId(&others, 12);
  // No entity is added under 13, so "missing" names an ID the scene cannot resolve.
  const std::map<std::string, int32_t> targets = {{"0", 0},        {"1", 1},       {"takes", 10},
                                                  {"ignores", 11}, {"others", 12}, {"missing", 13}};

  std::istringstream lines(expected);
  std::string name, direction, target;
  int32_t size = 0;
  int want = 0;
  int checked = 0, wrong = 0;
  // Extraction also ends at the first malformed line; the count checked after the loop reveals
  // such an early stop.
  while (lines >> name >> direction >> target >> size >> want) {
    const qzNetDirection way = direction == "host" ? qzNetDirection::ToHost : qzNetDirection::ToClient;
    const qzWireVerdict v = CheckWireFrame(way, &scene, targets.at(target), HashTypeName(name.c_str()), size,
                                           way == qzNetDirection::ToHost ? 42 : 0);
    // Folds the verdict into the description's numbers: 0 refused, 1 admitted, 2 admitted with the
    // sender to be stamped in. A refusal wins whatever stampSender says.
    const int got = v.refusal != qzWireRefusal::None ? 0 : v.stampSender ? 2 : 1;
    ++checked;
    // Every mismatch is counted, but only the first 20 are printed.
    if (got != want && ++wrong <= 20)
      ADD_FAILURE() << name << " to the " << direction << ", target " << target << ", " << size << " bytes: " << got
                    << ", the description says " << want;
  }
  EXPECT_EQ(wrong, 0);
  // Two directions times six targets leave 29112 / 12 = 2426 pairs of name and size, which is 44 x
  // 55 + 6.
  EXPECT_EQ(checked, 29112);  // 44 messages and 6 local ones, both ways, 6 targets, 55 sizes
  EXPECT_TRUE(log.empty()) << "checking delivers nothing";
  EXPECT_GT(takes.ownerQueries, 0) << "a car's owner is asked";
}

TEST(WireTable, RefusalsNameTheirReason) {
  qzNetHostNode scene;
  std::vector<Delivery> log;
  // Owned by 7 while the checks below pass sender 42, which is what the NotOwner row relies on.
  Probe car(&log, {}, 7);
  scene.AddEntityWithId(&car, 10);
  struct Case {
    qzNetDirection way;
    int32_t target;
    int32_t messageId;
    int32_t size;
    qzWireRefusal refusal;
  };
  // The two ping rows differ in one respect each: 2 bytes to target 0 fails on size, 1 byte to
  // entity 10 fails on target.
  const Case cases[] = {
      {qzNetDirection::ToHost, 0, 0x12345678, 4, qzWireRefusal::UnknownMessage},
      {qzNetDirection::ToHost, 0, qzLoginMessage.id, 4, qzWireRefusal::WrongDirection},
      {qzNetDirection::ToHost, 0, qzLobbyPingMessageMessage.id, 2, qzWireRefusal::WrongSize},
      {qzNetDirection::ToHost, 10, qzLobbyPingMessageMessage.id, 1, qzWireRefusal::WrongTarget},
      {qzNetDirection::ToHost, 13, qzLoadingMessageMessage.id, 12, qzWireRefusal::NoEntity},
      {qzNetDirection::ToHost, 10, HashTypeName("qzCarInput"), 56, qzWireRefusal::NotOwner},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckWireFrame(c.way, &scene, c.target, c.messageId, c.size, 42).refusal, c.refusal)
        << WireRefusalText(c.refusal);
  }
  EXPECT_EQ(WireMessageName(qzLoginMessage.id), u"qzLogin");
  EXPECT_EQ(WireMessageName(0x12345678), u"?");
}

}  // namespace
