// Network scenes for the mission-script tests: scenes of either side that own
// their entities, and a host scene with a real connection over the scripted
// sockets and two accepted clients, whose sockets show what the scripts
// relayed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/net_records.h"
#include "multiplayer/net/wire_table.h"
#include "sys/net_fake_sockets.h"

// A network scene of either side that deletes the entities it still holds;
// the scripts' entities are numbered from 1000.
template <class Scene>
class OwningNetScene : public Scene {
 public:
  OwningNetScene() { this->SetNextId(1000); }
  ~OwningNetScene() override {
    while (!this->Entities().empty()) delete this->Entities().begin()->second;
  }
};

// One frame a client's socket was sent.
struct RelayedFrame {
  int32_t target = 0;
  int32_t messageId = 0;
  std::vector<uint8_t> payload;
  bool operator==(const RelayedFrame& o) const {
    return target == o.target && messageId == o.messageId && payload == o.payload;
  }
};

inline std::ostream& operator<<(std::ostream& out, const RelayedFrame& frame) {
  out << "{" << frame.target << ", " << frame.messageId << ",";
  for (uint8_t byte : frame.payload) out << " " << int(byte);
  return out << "}";
}

// A frame from the host as a client's connection hands it on: refused
// unless the wire table admits it.
inline bool DeliverAsClient(qzScene* scene, const RelayedFrame& frame) {
  std::vector<uint8_t> payload = frame.payload;
  const qzWireVerdict verdict = CheckWireFrame(qzNetDirection::ToClient, scene, frame.target, frame.messageId,
                                               static_cast<int32_t>(payload.size()), 0);
  if (verdict.refusal != qzWireRefusal::None || !verdict.receiver) return false;
  verdict.receiver->HandleMessage(frame.messageId, payload.data(), static_cast<int32_t>(payload.size()), 0);
  return true;
}

// A real host connection over the scripted sockets, attached to a host
// scene, with two accepted clients whose sockets show what the scripts relayed.
class RelayingConnection {
 public:
  explicit RelayingConnection(qzNetHostNode& node) {
    // The clients take the first IDs of a fresh host; the scene's own
    // numbering goes on where it was.
    const int32_t next = node.NextId();
    node.SetNextId(3);
    node.SetConnection(&connection_);
    started_ = connection_.Start(u"", 24958, false);
    for (int i = 0; i < 2; ++i) {
      clientSockets_[i] = fake_.QueueConnection(connection_.ListeningSocket(), 0x0A01A8C0u + (i << 24));
      connection_.Poll(0.01f);
    }
    node.SetNextId(next);
  }

  // What went out to the first client, frame by frame, once the output is
  // flushed; a test failure when the second client was sent anything else
  // (every relay goes to every client), when a frame is cut, or when the
  // clients were never connected.
  std::vector<RelayedFrame> Sent() {
    EXPECT_TRUE(Connected());
    connection_.Flush();
    const std::vector<RelayedFrame> first = Frames(clientSockets_[0]);
    EXPECT_EQ(Frames(clientSockets_[1]), first) << "every client is sent the same";
    return first;
  }

 private:
  bool Connected() const {
    int active = 0;
    for (const qzNetClientSlot& slot : connection_.Slots()) active += slot.active;
    return started_ && active == 2;
  }
  std::vector<RelayedFrame> Frames(int socket) {
    const std::vector<uint8_t>& stream = fake_.Get(socket).sent;
    std::vector<RelayedFrame> frames;
    size_t at = 0;
    while (stream.size() - at >= 12) {
      const int32_t length = ReadWireInt(&stream[at + 8]);
      if (length < 12 || stream.size() - at < static_cast<size_t>(length)) break;
      RelayedFrame frame;
      frame.target = ReadWireInt(&stream[at]);
      frame.messageId = ReadWireInt(&stream[at + 4]);
      frame.payload.assign(stream.begin() + static_cast<std::ptrdiff_t>(at + 12),
                           stream.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(length)));
      frames.push_back(std::move(frame));
      at += static_cast<size_t>(length);
    }
    EXPECT_EQ(at, stream.size()) << "a frame sent only in part";
    return frames;
  }

  // Installed while the connection lives: it closes its sockets as it goes.
  struct Installed {
    explicit Installed(sysSockets* sockets) { sysSetNet(sockets); }
    ~Installed() { sysSetNet(nullptr); }
  };

  sysFakeSockets fake_;
  Installed installed_{&fake_};
  qzNetHost connection_;
  int clientSockets_[2] = {-1, -1};
  bool started_ = false;
};

// A host scene of its own with such a connection.
class RelayingHostScene : public OwningNetScene<qzNetHostNode> {
 public:
  RelayingHostScene() : net_(*this) {}
  std::vector<RelayedFrame> Sent() { return net_.Sent(); }

 private:
  RelayingConnection net_;
};
