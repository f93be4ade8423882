// Shared pieces of the physics tests: an owner entity that records the
// collision dialogue and answers as a test scripts it, a log catcher, and a
// world with a space and the game's gravity.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/entity.h"
#include "engine/log/log_hub.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "tests/support/log_capture.h"

// Every message an owner receives, in arrival order across all owners.
struct Journal {
  std::vector<std::string> lines;
  void Add(const std::string& line) { lines.push_back(line); }
};

class TestOwner : public qzEntity {
 public:
  TestOwner(std::string name, Journal* journal, bool handlesForce = true)
      : name_(std::move(name)), journal_(journal), handlesForce_(handlesForce) {}

  void GetTypeName(qzWideString& out) const override { out = u"TestOwner"; }
  int32_t GetTypeId() const override { return 1; }

  bool CanHandle(int32_t id) override {
    return id == qzCollisionCullMessage.id || id == qzCollisionMessage.id || id == qzContactMessage.id ||
           id == qzTriangleContactMessage.id || (handlesForce_ && id == qzPhysicsForceMessage.id);
  }

  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t) override {
    if (id == qzCollisionCullMessage.id) {
      EXPECT_EQ(size, static_cast<int32_t>(sizeof(qzCollisionInfo)));
      Note("cull");
      if (onCull) onCull(*static_cast<qzCollisionInfo*>(data));
    } else if (id == qzCollisionMessage.id) {
      EXPECT_EQ(size, static_cast<int32_t>(sizeof(qzCollisionInfo)));
      Note("collision");
      if (onCollision) onCollision(*static_cast<qzCollisionInfo*>(data));
    } else if (id == qzContactMessage.id) {
      EXPECT_EQ(size, static_cast<int32_t>(sizeof(qzContactInfo)));
      Note("contact");
      if (onContact) return onContact(*static_cast<qzContactInfo*>(data));
    } else if (id == qzTriangleContactMessage.id) {
      EXPECT_EQ(size, static_cast<int32_t>(sizeof(qzTriangleContactInfo)));
      triangles.push_back(static_cast<qzTriangleContactInfo*>(data)->triangle);
      if (onTriangle) onTriangle(*static_cast<qzTriangleContactInfo*>(data));
    } else if (id == qzPhysicsForceMessage.id && handlesForce_) {
      EXPECT_EQ(size, static_cast<int32_t>(sizeof(qzPhysicsForceInfo)));
      Note("force");
      forces.push_back(*static_cast<qzPhysicsForceInfo*>(data));
    } else {
      return 0;
    }
    return 1;
  }

  // The answers; a contact handler returns what HandleMessage returns.
  std::function<void(qzCollisionInfo&)> onCull;
  std::function<void(qzCollisionInfo&)> onCollision;
  std::function<int32_t(qzContactInfo&)> onContact;
  std::function<void(qzTriangleContactInfo&)> onTriangle;
  std::vector<qzPhysicsForceInfo> forces;
  std::vector<int32_t> triangles;

 private:
  void Note(const char* what) {
    if (journal_) journal_->Add(name_ + " " + what);
  }
  std::string name_;
  Journal* journal_;
  bool handlesForce_;
};

// A world 200 m across with the space the world loader would make.
class PhysicsWorldTest : public ::testing::Test {
 protected:
  PhysicsWorldTest() {
    world.CreateSpace(qzBox{qzVector3(0.0f, 0.0f, 0.0f), qzVector3(100.0f, 100.0f, 100.0f)}, 4);
    world.SetGravity(qzVector3(0.0f, -9.81f, 0.0f));
  }
  static constexpr float kStep = 1.0f / 75.0f;
  qzPhysicsWorld world;
};

// A body of the given mass with a unit box, placed and awake.
inline void MakeBoxBody(qzPhysicsBody& body, qzPhysicsBox& box, const qzVector3& position, float mass = 1.0f) {
  body.SetMass(mass);
  body.SetBoxInertia(box.GetHalfExtents());
  body.SetGeom(&box);
  body.SetPosition(position);
  body.Enable();
}
