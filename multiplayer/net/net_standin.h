// Temporary stand-in for the network connections the game session holds:
// the host and client connections and the client's scene. They note what
// the session asks of them. The network core replaces this file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/scene.h"

class qzNetClient;

class qzNetClientNode : public qzScene {
 public:
  qzNetClientNode() { nextId_ = 3; }
  int32_t NewId() override { return nextId_++; }

  qzNetClient* client = nullptr;
};

class qzNetHost {
 public:
  virtual ~qzNetHost() = default;
  void Poll(float frameTime) { calls.push_back("Poll " + std::to_string(frameTime)); }
  void Close() { calls.push_back("Close"); }

  std::vector<std::string> calls;
};

class qzNetClient {
 public:
  virtual ~qzNetClient() = default;
  void Poll(float frameTime, int32_t flag) {
    calls.push_back("Poll " + std::to_string(frameTime) + " " + std::to_string(flag));
  }
  void Disconnect() { calls.push_back("Disconnect"); }

  std::vector<std::string> calls;
};
