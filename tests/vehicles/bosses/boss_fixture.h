// The bosses in a game session on the projectile tests' ground (recording
// device, noting sound system, qzRand from seed 1, the fixed step at 75 Hz),
// with the network roles a test can take: the host with a real connection
// over the scripted sockets whose two clients show what was sent, or a client.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "effects/projectiles/missile.h"
#include "multiplayer/net/net_client_node.h"
#include "tests/effects/projectile_fixture.h"
#include "tests/multiplayer/net/net_fixture.h"
#include "tests/script/script_net_scenes.h"
#include "tests/support/glm_values.h"
#include "tests/support/log_capture.h"
#include "vehicles/bosses/boss_records.h"
#include "vehicles/bosses/chopper_boss.h"
#include "vehicles/bosses/rock_boss.h"
#include "vehicles/bosses/tank.h"

class BossTest : public ProjectileTest {
 protected:
  void TearDown() override {
    LeaveRoles();
    ProjectileTest::TearDown();
  }

  qzChopperBoss* SpawnChopper(const qzVector3& at, const std::vector<int32_t>& targets, int32_t id = 0) {
    auto* chopper = new qzChopperBoss;
    chopper->Spawn(at, qzQuaternion(), targets, id);
    return chopper;
  }
  qzRockBoss* SpawnRock(const qzVector3& at, int32_t id = 0) {
    auto* rock = new qzRockBoss;
    rock->Spawn(at, qzQuaternion(), id);
    return rock;
  }

  // The session's scene speaks for the host through a connection of its own.
  void BecomeHost() {
    auto* node = static_cast<qzNetHostNode*>(session->Scene());
    connection = std::make_unique<RelayingConnection>(*node);
    session->hostScene = node;
  }
  void BecomeClient() { session->clientScene = &clientNode; }
  void LeaveRoles() {
    if (!session) return;
    session->hostScene = nullptr;
    session->clientScene = nullptr;
    connection.reset();
  }
  // The frames of one message the clients were sent so far.
  std::vector<RelayedFrame> SentOf(const qzTypeRecord& message) {
    std::vector<RelayedFrame> frames;
    for (RelayedFrame& frame : connection->Sent())
      if (frame.messageId == message.id) frames.push_back(std::move(frame));
    return frames;
  }

  int Shots() const { return Played("ROCKET_START.WAV"); }
  static bool Logged(const LogCapture& log, const std::string& text) {
    for (const std::string& line : log.lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<RelayingConnection> connection;
  qzNetClientNode clientNode;
};

// A bare plane of ground (one surface, nothing under it), tilted about z so
// that it falls towards +x.
class GroundTest : public BossTest {
 protected:
  virtual float Tilt() const { return 0.0f; }
  void WriteTestWorld() override {
    qzWorldFile world = GroundWorld(1000.0f);
    for (qzVector3& v : world.vertices) v.y -= std::tan(Tilt()) * v.x;
    world.worldBox = {{0, 0, 0}, {1100, 700, 1100}};
    const std::vector<uint8_t> bytes = WriteWorldFile(world);
    Write("Maps/World.QZW", std::string(bytes.begin(), bytes.end()));
    World().worldFile = u"Maps\\World.QZW";
  }
  glm::vec3 Normal() const { return glm::vec3(std::sin(Tilt()), std::cos(Tilt()), 0.0f); }
  // The height of the rock's centre over the ground.
  float HeightOverGround(qzRockBoss* rock) const { return glm::dot(Glm(rock->body->GetPosition()), Normal()); }
  // Put down touching the ground at x, off the ground's diagonal.
  qzRockBoss* PutDown(float x) {
    const float radius = qzRockBoss().sphere.GetRadius();
    return SpawnRock(qzVector3(x, -std::tan(Tilt()) * x + radius / std::cos(Tilt()), 0.37f));
  }
};
