// The racers' route search corner to corner across a 100 x 100 grid of
// two-way roads 40 apart ("route_search"), against a textbook A* with
// std::priority_queue over the same graph and costs in the same run
// ("textbook_astar", the baseline; the counter "vs_textbook_astar" is the
// ratio: goal within 2x). And a fixed step of the sample city with 32
// traffic cars ("city_step_32_traffic": collide, physics step, updates)
// against the 32 traffic drivers' own updates alone in the same state
// ("traffic_drivers_32"; the step's counter "drivers_share" is their share of
// it). On the recording device, counting calls only; no engine, so no sound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <queue>
#include <vector>

#include "engine/files/folder_source.h"
#include "engine/maths/random.h"
#include "engine/platform/window.h"
#include "render/models/mesh.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/route_search.h"
#include "vehicles/drivers/traffic_driver.h"
#include "world/city/path_graph.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kSide = 100;
constexpr float kSpacing = 40.0f;
constexpr float kStep = 1.0f / 75.0f;

qzRoadGraph& Grid() {
  static qzRoadGraph* grid = [] {
    auto* g = new qzRoadGraph;
    g->nodes.assign(static_cast<size_t>(kSide * kSide), qzRoadNode());
    for (int32_t row = 0; row < kSide; ++row)
      for (int32_t col = 0; col < kSide; ++col) {
        qzRoadNode& node = g->nodes[static_cast<size_t>(row * kSide + col)];
        node.position = qzVector3(col * kSpacing, 0.0f, row * kSpacing);
        auto link = [&](int32_t c, int32_t r) { node.links.push_back(&g->nodes[static_cast<size_t>(r * kSide + c)]); };
        if (col > 0) link(col - 1, row);
        if (col + 1 < kSide) link(col + 1, row);
        if (row > 0) link(col, row - 1);
        if (row + 1 < kSide) link(col, row + 1);
      }
    return g;
  }();
  return *grid;
}

// A* as the textbook has it: a priority queue of (f, node) with stale
// entries skipped, g-costs and parents per node, the goal tested when taken.
// The same costs: a link is worth its length less 10, the estimate is the
// straight distance to the goal.
class TextbookAStar {
 public:
  bool Find(qzRoadGraph& graph, qzRoadNode* start, qzRoadNode* goal, std::vector<qzRoadNode*>& route) {
    const size_t n = graph.nodes.size();
    qzRoadNode* first = graph.nodes.data();
    cost_.assign(n, 1e30f);
    parent_.assign(n, -1);
    done_.assign(n, 0);
    using Entry = std::pair<float, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const int32_t s = static_cast<int32_t>(start - first), t = static_cast<int32_t>(goal - first);
    cost_[static_cast<size_t>(s)] = 0.0f;
    open.push({RouteDistance(start->position, goal->position), s});
    while (!open.empty()) {
      const int32_t at = open.top().second;
      open.pop();
      if (done_[static_cast<size_t>(at)]) continue;
      done_[static_cast<size_t>(at)] = 1;
      if (at == t) {
        route.clear();
        for (int32_t k = t; k >= 0; k = parent_[static_cast<size_t>(k)])
          route.push_back(&graph.nodes[static_cast<size_t>(k)]);
        std::reverse(route.begin(), route.end());
        return true;
      }
      const qzRoadNode& node = graph.nodes[static_cast<size_t>(at)];
      for (qzRoadNode* link : node.links) {
        const int32_t k = static_cast<int32_t>(link - first);
        if (done_[static_cast<size_t>(k)]) continue;
        const float g = cost_[static_cast<size_t>(at)] + RouteDistance(link->position, node.position) - 10.0f;
        if (g < cost_[static_cast<size_t>(k)]) {
          cost_[static_cast<size_t>(k)] = g;
          parent_[static_cast<size_t>(k)] = at;
          open.push({g + RouteDistance(link->position, goal->position), k});
        }
      }
    }
    return false;
  }

 private:
  std::vector<float> cost_;
  std::vector<int32_t> parent_;
  std::vector<uint8_t> done_;
};

template <class Run>
double Seconds(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SearchCorners(qzRouteSearch& search, std::vector<qzRoadNode*>& route) {
  qzRoadGraph& g = Grid();
  if (!search.Find(g, &g.nodes.front(), &g.nodes.back(), route)) std::abort();
}

void AStarCorners(TextbookAStar& astar, std::vector<qzRoadNode*>& route) {
  qzRoadGraph& g = Grid();
  if (!astar.Find(g, &g.nodes.front(), &g.nodes.back(), route)) std::abort();
}

void BM_RouteSearch(benchmark::State& state) {
  qzRouteSearch search;
  TextbookAStar astar;
  std::vector<qzRoadNode*> route;
  double mine = 1e30, theirs = 1e30;
  for (int round = 0; round < 5; ++round) {
    theirs = std::min(theirs, Seconds([&] { AStarCorners(astar, route); }));
    mine = std::min(mine, Seconds([&] { SearchCorners(search, route); }));
  }
  state.counters["vs_textbook_astar"] = mine / theirs;
  for (auto _ : state) {
    SearchCorners(search, route);
    benchmark::DoNotOptimize(route.data());
  }
}
BENCHMARK(BM_RouteSearch)->Unit(benchmark::kMillisecond);

void BM_TextbookAStar(benchmark::State& state) {
  TextbookAStar astar;
  std::vector<qzRoadNode*> route;
  for (auto _ : state) {
    AStarCorners(astar, route);
    benchmark::DoNotOptimize(route.data());
  }
}
BENCHMARK(BM_TextbookAStar)->Unit(benchmark::kMillisecond);

// The sample city from the game folder with 32 traffic cars brought in one
// at a time where the road is clear, after which they drive a minute.
struct City {
  qzWindow* window = nullptr;
  std::unique_ptr<D3D9Video> video;
  qzGameSession* session = nullptr;  // never ended: its entities stay reachable
  qzCarType scooter;
  std::vector<qzTrafficDriver*> traffic;

  City() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "corvantis_route_bench";
    fs::create_directories(dir);
    for (const char* folder : {"Maps", "Models", "Textures", "Shaders", "Vehicles"})
      fs::copy(fs::path(CORVANTIS_GAME_DIR) / folder, dir / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::current_path(dir);
    qzFileSystem::AddSource(new qzFolderSource);
    window = qzWindow::Create(u"route bench", qzIntRect{0, 0, 64, 48}, false);
    sysRecordingScript script;
    script.countOnly = true;
    video = std::make_unique<D3D9Video>(std::make_unique<sysRecordingAdapter>(script));
    video->CreateOrReset(window, qzVideoSize{64, 48}, nullptr);
    qzSetModelVideo(video.get());
    session = new qzGameSession;
    session->World().worldFile = u"Maps\\World.QZW";
    for (auto stage : {qzWorldScene::LoadHeader, qzWorldScene::LoadCollision, qzWorldScene::LoadGraphs,
                       qzWorldScene::LoadRenderBuffers, qzWorldScene::LoadMaterials, qzWorldScene::LoadModels,
                       qzWorldScene::LoadWorldObjects, qzWorldScene::LoadDynamicObjects, qzWorldScene::LoadMarkers}) {
      int32_t step = 0;
      for (int call = 0; call < 100000 && stage(&session->World(), &step) != 1.0f; ++call) {
      }
    }
    scooter.Load(u"Scooter1.QZC", false);
    qzSrand(1);
    qzRoadGraph& roads = g_roadGraph1;
    for (int step = 0; step < 75 * 240 && traffic.size() < 32 && !roads.nodes.empty(); ++step) {
      const size_t node = static_cast<size_t>(qzRand()) % roads.nodes.size();
      bool clear = true;
      for (const auto& entry : session->Scene()->Entities())
        if (auto* car = dynamic_cast<qzCar*>(entry.second)) {
          qzVector3 p;
          car->GetPosition(p);
          const qzVector3 d = p - roads.nodes[node].position;
          clear = clear && d.x * d.x + d.z * d.z > 60.0f * 60.0f;
        }
      if (clear) {
        qzCar* car = qzCar::Create(&scooter, 0);
        if (!car) break;
        car->Spawn(roads.nodes[node].position, qzQuaternion(), qzVector3(), 0);
        auto* driver = new qzTrafficDriver;
        driver->SetCar(car);
        driver->Start(&roads, &g_roadGraph2, &roads.nodes[node], qzRand(), 0);
        traffic.push_back(driver);
      }
      Step();
    }
    for (int i = 0; i < 75 * 60; ++i) Step();
  }

  void Step() {
    session->World().Physics().Collide();
    session->World().Physics().Step(kStep);
    qzUpdate update{kStep};
    session->UpdateGroup().Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    session->Scene()->DeletePending();
  }
  void DriversOnly() {
    for (qzTrafficDriver* driver : traffic) driver->Update(kStep);
  }
};

City& TheCity() {
  static City* city = new City;
  return *city;
}

void BM_CityStep32Traffic(benchmark::State& state) {
  City& city = TheCity();
  double step = 1e30, drivers = 1e30;
  for (int round = 0; round < 5; ++round) {
    step = std::min(step, Seconds([&] {
                      for (int i = 0; i < 75; ++i) city.Step();
                    }));
    drivers = std::min(drivers, Seconds([&] {
                         for (int i = 0; i < 75; ++i) city.DriversOnly();
                       }));
  }
  state.counters["traffic_cars"] = static_cast<double>(city.traffic.size());
  state.counters["drivers_share"] = drivers / step;
  for (auto _ : state) city.Step();
}
BENCHMARK(BM_CityStep32Traffic)->Unit(benchmark::kMicrosecond);

void BM_TrafficDrivers32(benchmark::State& state) {
  City& city = TheCity();
  for (auto _ : state) city.DriversOnly();
}
BENCHMARK(BM_TrafficDrivers32)->Unit(benchmark::kMicrosecond);

}  // namespace
