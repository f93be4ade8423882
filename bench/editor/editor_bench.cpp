// The mission editor over a mission of 10,000 time triggers linked as a tree
// from the root (each node targets up to three children), laid out on a grid.
// "OpenMission": opening the file into a document, against the game's load of
// the same file as the game makes it (the reader with the game's factories,
// into a game session's scene, whose update and visibility groups take in
// each node), in alternating rounds (counter "vs_game_load", the median ratio:
// goal within 1.5x; "editor_ms" and "game_ms" are the rounds' medians, and
// "vs_bare_scene" weighs the editor against the same load into a scene with
// no one watching it, for comparison only).
// "OpenEveryClass": a mission of one node of every class the game and the
// editor both have, opened 100 times into documents against the game's load
// of it 100 times, in alternating rounds (counter "vs_game_load": goal within
// 1.5x).
// "PickLinks": picking at 1,000 points with the selection, against the same
// NearLine tests over the same node pairs in a plain loop (counter
// "vs_plain_near_line": goal within 1.5x). The file is served from memory.
// Rounds are timed in the process's CPU time (the loads run on a thread of
// their own), so that a machine busy with other work does not blur them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "editor/edit_canvas.h"
#include "editor/edit_selection.h"
#include "editor/editor_document.h"
#include "fuzz/fuzz_input_file.h"
#include "multiplayer/net/net_host_node.h"
#include "script/script_loading.h"
#include "script/serialize.h"
#include "tools/script/mission_writer.h"
#include "world/session/game_session.h"

namespace {

constexpr int kNodes = 10000;
constexpr int kColumns = 100;
constexpr int kPoints = 1000;
constexpr int kRounds = 21;

class BenchScene : public qzScene {
 public:
  ~BenchScene() override {
    while (!Entities().empty()) delete Entities().begin()->second;
  }
  int32_t NewId() override { return nextId_++; }
};

const std::vector<uint8_t>& TreeMission() {
  static const std::vector<uint8_t> bytes = [] {
    std::string text = "roots m\nnode m qzStartTrigger\n rect 0 -100 120 -40\n targets n0\n";
    for (int i = 0; i < kNodes; ++i) {
      const int x = (i % kColumns) * 200, y = (i / kColumns) * 80;
      text += "node n" + std::to_string(i) + " qzTimeTrigger\n duration " + std::to_string(i % 50) + "\n rect " +
              std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 150) + " " +
              std::to_string(y + 37) + "\n targets";
      for (int child = 3 * i + 1; child <= 3 * i + 3 && child < kNodes; ++child) text += " n" + std::to_string(child);
      text += "\n";
    }
    std::vector<uint8_t> out;
    std::string error;
    if (!WriteMission(text, out, error)) {
      std::fprintf(stderr, "editor_bench: %s\n", error.c_str());
      std::exit(1);
    }
    return out;
  }();
  return bytes;
}

FuzzInputFile& ServedMission() {
  FuzzInputFile& file = FuzzInputFile::Registered(u"Scripts\\Tree.qzScript");
  file.Serve(TreeMission().data(), TreeMission().size());
  return file;
}

// The CPU seconds of the whole process.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

template <class Work>
double CpuSecondsOf(const Work& work) {
  const double start = CpuSeconds();
  work();
  return CpuSeconds() - start;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The game's load of a mission: the reader with the game's factories into
// the scene it is given, as the script game loads one.
void GameLoad(qzScene& scene, const qzWideString& file) {
  qzSerializeLoad reader;
  reader.scene = &scene;
  RegisterScriptFactories(reader);
  std::vector<int32_t> roots;
  reader.LoadFile(file, roots, true);
}

// What a load left in the session's scene goes, untimed.
size_t ClearLoaded(qzGameSession& session) {
  std::vector<qzEntity*> loaded;
  for (const auto& entry : session.Scene()->Entities())
    if (entry.first >= session.entityIdMark) loaded.push_back(entry.second);
  for (qzEntity* entity : loaded) session.Scene()->DeleteEntity(entity);
  return loaded.size();
}

void OpenMission(benchmark::State& state) {
  FuzzInputFile& file = ServedMission();
  BuildScriptFactoryList();
  auto session = std::make_unique<qzGameSession>();
  session->entityIdMark = session->Scene()->NextId();
  std::vector<double> ratios, bareRatios, editorTimes, gameTimes;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      auto document = std::make_unique<CVantoralEditorDoc>();
      const double editor = CpuSecondsOf([&] { document->OnOpenDocument(file.Name()); });
      if (document->nodes.size() != static_cast<size_t>(kNodes + 1)) state.SkipWithError("not every node opened");
      document.reset();

      const double game = CpuSecondsOf([&] { GameLoad(*session->Scene(), file.Name()); });
      if (ClearLoaded(*session) != static_cast<size_t>(kNodes + 1)) state.SkipWithError("not every node loaded");

      auto scene = std::make_unique<BenchScene>();
      const double bare = CpuSecondsOf([&] { GameLoad(*scene, file.Name()); });
      if (scene->Entities().size() != static_cast<size_t>(kNodes + 1)) state.SkipWithError("not every node loaded");
      scene.reset();
      ratios.push_back(editor / game);
      bareRatios.push_back(editor / bare);
      editorTimes.push_back(editor * 1000.0);
      gameTimes.push_back(game * 1000.0);
    }
  }
  state.counters["vs_game_load"] = Median(ratios);
  state.counters["vs_bare_scene"] = Median(bareRatios);
  state.counters["editor_ms"] = Median(editorTimes);
  state.counters["game_ms"] = Median(gameTimes);
  // What each side allocates for a node.
  g_allocations = 0;
  g_counting = true;
  {
    CVantoralEditorDoc document;
    document.OnOpenDocument(file.Name());
    g_counting = false;
  }
  state.counters["editor_allocations_per_node"] = static_cast<double>(g_allocations.load()) / (kNodes + 1);
  g_allocations = 0;
  g_counting = true;
  GameLoad(*session->Scene(), file.Name());
  g_counting = false;
  ClearLoaded(*session);
  state.counters["game_allocations_per_node"] = static_cast<double>(g_allocations.load()) / (kNodes + 1);
}
BENCHMARK(OpenMission)->Unit(benchmark::kMillisecond)->Iterations(1);

// One node of every class both the game and the editor have.
const std::vector<uint8_t>& EveryClassMission() {
  static const std::vector<uint8_t> bytes = [] {
    const char* const classes[] = {"qzTextNote",
                                   "qzDummyTrigger",
                                   "qzTimeTrigger",
                                   "qzCountTrigger",
                                   "qzResetTrigger",
                                   "qzEnableTrigger",
                                   "qzDisableTrigger",
                                   "qzVolumeTrigger",
                                   "qzKeyTrigger",
                                   "qzRandomTrigger",
                                   "qzDelayTrigger",
                                   "qzCreateCar",
                                   "qzCreateHumanDriver",
                                   "qzCreateAIDriver",
                                   "qzDestroyAIDriver",
                                   "qzCreateCamera",
                                   "qzCreateSound",
                                   "qzDestroySound",
                                   "qzCreateTextMessage",
                                   "qzDestroyEntity",
                                   "qzEnterEvent",
                                   "qzLeaveEvent",
                                   "qzEntityKilledEvent",
                                   "qzCreatePed",
                                   "qzModifyPed",
                                   "qzScreenImage",
                                   "qzTriggerTarget",
                                   "qzHUDLink",
                                   "qzTimeScalar",
                                   "qzScriptClean",
                                   "qzScriptLink",
                                   "qzGiveItem",
                                   "qzControlItem",
                                   "qzShowModel",
                                   "qzCutSceneBars",
                                   "qzHurtEntity",
                                   "qzCreateCharacter",
                                   "qzModifyCharacter",
                                   "qzEndGame",
                                   "qzCompareTrigger",
                                   "qzSpawnTraffic",
                                   "qzSpawnPedestrians",
                                   "qzLoadSky",
                                   "qzPlayMusic",
                                   "qzSpawnBoss",
                                   "qzScriptParameter",
                                   "qzEntityCache",
                                   "qzCheckpoint",
                                   "qzFinish",
                                   "qzMPCreateCar",
                                   "qzMPScoreMenu",
                                   "qzMPAction"};
    std::string refs, body;
    int n = 0;
    for (const char* cls : classes) {
      const std::string name = "n" + std::to_string(n);
      refs += " " + name;
      body += "node " + name + " " + cls + "\n rect 400 " + std::to_string(60 * n) + " 550 " +
              std::to_string(60 * n + 37) + "\n";
      ++n;
    }
    std::vector<uint8_t> out;
    std::string error;
    if (!WriteMission("roots m\nnode m qzStartTrigger\n targets" + refs + "\n" + body, out, error)) {
      std::fprintf(stderr, "editor_bench: %s\n", error.c_str());
      std::exit(1);
    }
    return out;
  }();
  return bytes;
}

constexpr int kOpenings = 100;

void OpenEveryClass(benchmark::State& state) {
  FuzzInputFile& file = FuzzInputFile::Registered(u"Scripts\\Every.qzScript");
  file.Serve(EveryClassMission().data(), EveryClassMission().size());
  BuildScriptFactoryList();
  auto session = std::make_unique<qzGameSession>();
  session->entityIdMark = session->Scene()->NextId();
  std::vector<double> ratios;
  size_t editorNodes = 0, gameNodes = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const double editor = CpuSecondsOf([&] {
        for (int i = 0; i < kOpenings; ++i) {
          CVantoralEditorDoc document;
          document.OnOpenDocument(file.Name());
          editorNodes = document.nodes.size();
        }
      });
      double game = 0.0;
      for (int i = 0; i < kOpenings; ++i) {
        game += CpuSecondsOf([&] { GameLoad(*session->Scene(), file.Name()); });
        gameNodes = ClearLoaded(*session);
      }
      ratios.push_back(editor / game);
    }
  }
  if (editorNodes != gameNodes || editorNodes < 40) state.SkipWithError("the two loads made different nodes");
  state.counters["vs_game_load"] = Median(ratios);
}
BENCHMARK(OpenEveryClass)->Unit(benchmark::kMillisecond)->Iterations(1);

void PickLinks(benchmark::State& state) {
  FuzzInputFile& file = ServedMission();
  CVantoralEditorDoc document;
  document.OnOpenDocument(file.Name());
  qzEditSelection selection;
  selection.SetDocument(&document);
  // The points: a fixed spread over the grid, some on links and most off.
  std::vector<qzEditPoint> points;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % range);
  };
  for (int i = 0; i < kPoints; ++i) points.push_back({next(kColumns * 200), next(kNodes / kColumns * 80)});
  // The same tests in a plain loop: each link's two nodes, in document order.
  std::vector<std::pair<qzEditLabelNode*, qzEditLabelNode*>> pairs;
  for (qzEditLabelNode* node : document.nodes)
    node->ForEachLinkId(kLinkNormal, [&](int32_t id) {
      if (qzEditLabelNode* target = document.NodeOf(id)) pairs.emplace_back(node, target);
    });
  int picked = 0, near = 0;
  auto pick = [&] {
    for (const qzEditPoint& p : points) picked += selection.PickLinkAt(p.x, p.y, true);
  };
  auto plain = [&] {
    for (const qzEditPoint& p : points) {
      for (const auto& pair : pairs) {
        if (NearLine(*pair.first, *pair.second, p.x, p.y)) {
          ++near;
          break;
        }
      }
    }
  };
  pick();
  plain();
  if (picked != near || picked == 0) state.SkipWithError("the two loops do not pick the same links");
  for (auto _ : state) pick();
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) ratios.push_back(CpuSecondsOf(pick) / CpuSecondsOf(plain));
  state.counters["vs_plain_near_line"] = Median(ratios);
  state.counters["links_near_points"] = near;
  selection.SetDocument(nullptr);
}
BENCHMARK(PickLinks)->Unit(benchmark::kMillisecond);

}  // namespace
