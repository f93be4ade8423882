// What the mission-script tests share: a game scene of their own as the
// session's scene, the session's state reset around each test, mission files
// written from descriptions by the independent writer, and probe entities
// that record the messages they receive.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/files/read_stream.h"
#include "engine/maths/random.h"
#include "script/script_loading.h"
#include "script/script_nesting.h"
#include "script/serialize.h"
#include "script/trigger.h"
#include "tests/script/script_net_scenes.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/script/mission_writer.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"
#include "world/session/world_scene.h"

class TestScene : public qzScene {
 public:
  int32_t NewId() override { return nextId_++; }
};

// Deletes every entity it still holds, so each test ends with an empty heap.
class OwningScene : public TestScene {
 public:
  OwningScene() { SetNextId(1000); }
  ~OwningScene() override { Clear(); }
  void Clear() {
    while (!Entities().empty()) delete Entities().begin()->second;
  }
};

// One delivery: who received which message with which activator.
struct Delivery {
  int32_t id;
  int32_t activator;
  bool operator==(const Delivery& d) const { return id == d.id && activator == d.activator; }
};

inline std::ostream& operator<<(std::ostream& out, const Delivery& d) {
  return out << "{" << d.id << ", " << d.activator << "}";
}

// Records the triggers it receives into a shared list; answers the delay
// probe when asked to, and qzGetTriggerTarget with the IDs it is given.
class Probe : public qzEntity {
  QZ_DECLARE_TYPE(Probe)

 public:
  Probe(std::vector<Delivery>& log, bool delayNode = false) : log_(log), delayNode_(delayNode) {}
  bool CanHandle(int32_t id) override { return Handles(id); }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t) override {
    if (id == qzTriggerDelayMessage.id) return delayNode_ ? 1 : 0;
    if (id == qzTriggerMessageMessage.id || id == qzTriggerAlternateMessageMessage.id) {
      if (size >= 4) log_.push_back(Delivery{GetId(), *static_cast<int32_t*>(data)});
      if (id == qzTriggerAlternateMessageMessage.id) alternates++;
      if (onTrigger) onTrigger();
      return 1;
    }
    if (id == qzGetTriggerTargetMessage.id && answers) {
      auto* out = static_cast<std::vector<int32_t>*>(data);
      out->insert(out->end(), stands.begin(), stands.end());
      return 1;
    }
    if (id == qzTriggerDestroyMessage.id) {
      destroyed++;
      return 1;
    }
    return 0;
  }

  std::vector<int32_t> stands;  // what it answers qzGetTriggerTarget with
  bool answers = false;
  int alternates = 0;
  int destroyed = 0;
  std::function<void()> onTrigger;

 private:
  bool Handles(int32_t id) const {
    return id == qzTriggerMessageMessage.id || id == qzTriggerAlternateMessageMessage.id ||
           id == qzTriggerDestroyMessage.id || (id == qzGetTriggerTargetMessage.id && answers) ||
           (id == qzTriggerDelayMessage.id && delayNode_);
  }
  std::vector<Delivery>& log_;
  bool delayNode_;
};

// One trigger a script node delivered: the receiver's class and ID and the
// activator it carried.
struct Traced {
  std::string node;
  int32_t id;
  int32_t activator;
  bool operator==(const Traced& t) const { return node == t.node && id == t.id && activator == t.activator; }
};

inline std::ostream& operator<<(std::ostream& out, const Traced& t) {
  return out << "{" << t.node << " " << t.id << " " << t.activator << "}";
}

inline std::vector<Traced> g_traced;

inline void TraceTriggers(const qzEntity* receiver, int32_t message, const void* data, int32_t size) {
  if (message != qzTriggerMessageMessage.id || size < 4) return;
  qzWideString name;
  receiver->GetTypeName(name);
  g_traced.push_back(Traced{qzWideToUtf8(name), receiver->GetId(), *static_cast<const int32_t*>(data)});
}

// The first entity ID of what a test makes: the session numbers its own
// objects below it.
constexpr int32_t kFirstId = 5000;

// A real game session, built as the front end builds it (here without an
// engine), whose scene is the game scene the nodes live in; its fixed step
// drives them.
class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest() : session(StartSession()), scene(*session->Scene()) {
    for (const auto& entry : scene.Entities()) sessionOwn_.push_back(entry.first);
    scene.SetNextId(kFirstId);
  }
  void SetUp() override {
    qzSrand(1);
    g_traced.clear();
    qzSetScriptDeliveryObserver(TraceTriggers);
  }
  void TearDown() override {
    qzSetScriptDeliveryObserver(nullptr);
    session.reset();
    qzScriptParameterList.clear();
    qzSetScriptDeliveryBudget(-1);
  }
  static std::unique_ptr<qzGameSession> StartSession() {
    qzScriptParameterList.clear();
    qzSetScriptDeliveryBudget(-1);
    qzSetStepAccumulator(0.0f);
    qzSetSimulationRate(75.0f);
    return std::make_unique<qzGameSession>();
  }

  // The file a description describes; the test fails on a bad description.
  static std::vector<uint8_t> Mission(const std::string& description) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteMission(description, bytes, error)) << error;
    return bytes;
  }
  // Loads bytes into the scene with the game's factories; returns the roots.
  std::vector<int32_t> LoadBytes(const std::vector<uint8_t>& bytes, bool fullLoad = true, int32_t* version = nullptr) {
    BuildScriptFactoryList();
    qzMemoryReadStream stream(u"Scripts\\Test.qzScript", bytes.data(), static_cast<int32_t>(bytes.size()));
    qzSerializeLoad reader;
    reader.scene = &scene;
    RegisterScriptFactories(reader);
    std::vector<int32_t> roots;
    reader.LoadStream(stream, roots, fullLoad);
    if (version) *version = reader.ContentVersion();
    return roots;
  }
  std::vector<int32_t> Load(const std::string& description, bool fullLoad = true) {
    return LoadBytes(Mission(description), fullLoad);
  }
  // The bytes the writer makes of the roots.
  std::vector<uint8_t> Save(const std::vector<int32_t>& roots) {
    qzMemoryWriteStream out;
    qzSerializeSave writer;
    writer.scene = &scene;
    writer.SaveStream(out, roots);
    return out.Bytes();
  }
  template <class T>
  T* Node(int32_t id) {
    return dynamic_cast<T*>(scene.FindEntity(id));
  }
  // The node the loader made for the n-th definition (numbered from kFirstId).
  template <class T>
  T* Nth(int n) {
    return Node<T>(kFirstId + n);
  }
  Probe* AddProbe(bool delayNode = false) {
    auto* probe = new Probe(deliveries, delayNode);
    scene.AddEntity(probe);
    return probe;
  }
  static void Trigger(qzEntity* node, int32_t activator) {
    node->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
  }
  static void Send1(qzEntity* node, const qzTypeRecord& message) {
    uint8_t unused = 0;
    node->HandleMessage(message.id, &unused, 1, 0);
  }

  // The entities of the game scene that the session did not make itself.
  qzScene::EntityMap Nodes() const {
    qzScene::EntityMap nodes = scene.Entities();
    for (int32_t id : sessionOwn_) nodes.erase(id);
    return nodes;
  }
  // Deletes what the test made, leaving the session's own objects.
  // Deletes every node and what the nodes made. Drivers take their players,
  // players their cars and cars their specials and figures with them: owners
  // go first, and the scene is asked again after each deletion.
  void Wipe() {
    scene.DeletePending();
    const auto first = [this](auto* kind) -> qzEntity* {
      for (const auto& entry : Nodes())
        if (dynamic_cast<decltype(kind)>(entry.second)) return entry.second;
      return nullptr;
    };
    while (qzEntity* e = first(static_cast<qzDriver*>(nullptr))) scene.DeleteEntity(e);
    while (qzEntity* e = first(static_cast<qzPlayer*>(nullptr))) scene.DeleteEntity(e);
    while (qzEntity* e = first(static_cast<qzCar*>(nullptr))) scene.DeleteEntity(e);
    for (auto nodes = Nodes(); !nodes.empty(); nodes = Nodes()) scene.DeleteEntity(nodes.begin()->second);
  }
  // Every node or entity of the scene of the class.
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> found;
    for (const auto& entry : Nodes())
      if (auto* t = dynamic_cast<T*>(entry.second)) found.push_back(t);
    return found;
  }
  qzCar* Car(int32_t id) { return dynamic_cast<qzCar*>(scene.FindEntity(id)); }
  void ClearNodes() {
    for (const auto& entry : Nodes()) scene.DeleteEntity(entry.second);
  }

  // Frames of one fixed step each, as the session runs them: what waits for
  // deletion goes, the session's input step, then (unless the game is held)
  // the world's fixed step with its qzUpdate, 75 steps a second.
  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) {
      scene.DeletePending();
      session->HandleInput();
      if (!session->paused && !session->waitingForKey) session->World().FixedStep(nullptr, 1.0f / 75.0f);
    }
  }

  // Declared before the session, whose scene deletes the probes that note
  // into it.
  std::vector<Delivery> deliveries;
  std::unique_ptr<qzGameSession> session;
  qzScene& scene;

 private:
  std::vector<int32_t> sessionOwn_;
};

// A script test in a game folder of its own, read through a folder source.
class ScriptFolderTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    previous_ = buffer;
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    qzFileSystem::RemoveAllSources();
    qzFileSystem::AddSource(new qzFolderSource);
  }
  void TearDown() override {
    qzFileSystem::RemoveAllSources();
    ASSERT_EQ(chdir(previous_.c_str()), 0);
    ScriptTest::TearDown();
  }
  // Writes a mission into the game folder ("Scripts/Name.qzScript").
  void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path full = std::filesystem::path(dir_.Path()) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  TempDir dir_;
  std::string previous_;
};
