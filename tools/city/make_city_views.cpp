// make_city_views <game folder> <work folder> <split count>: the city's
// visibility file "Maps\World.QZV" and its mini-map picture "Textures\Map.QZT",
// made by the game's own code on Mesa's OpenGL (SDL_VIDEODRIVER=offscreen).
// In a work folder that sees the game folder's content but no visibility file,
// it loads the world in test mode through the session's load stages, renders
// the map generator's top view, then runs "SPLITCOUNT" and "VISCOMPILE"
// through the console as a developer would. A compile that logs a cell
// without ground, an object drawn from the streaming buffer or a query that
// never answered stops the build: the game, loading the finished file, would
// show the fault. Only the merged file (each cell's lists in a fixed order)
// and the picture reach the game folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/command_line.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "framework/console/gui_console.h"
#include "framework/core/engine.h"
#include "render/video/video.h"
#include "tools/city/city_map.h"
#include "tools/city/headless_game.h"
#include "tools/textures/qzt_writer.h"
#include "vehicles/camera/entity_camera.h"
#include "world/environment/sky_set.h"
#include "world/environment/visibility.h"
#include "world/session/developer_tools.h"
#include "world/session/game_session.h"

namespace fs = std::filesystem;

namespace {

// The mini-map texture is the top view at a quarter of its size.
constexpr int32_t kMapShrink = 4;
constexpr int kMaxSplitCount = 1000;

// The compile's own reports of a world it cannot see through properly.
const char* const kFaults[] = {"Ignoring block", "ERROR IN RENDERING OCCLUSION FROM STREAMING BUFFER",
                               "Occlusion test missed!!"};

// Every line of the run, printed as it comes; the faults are counted.
class ViewsLog : public qzConsoleOutput {
 public:
  ViewsLog() {
    g_logHub->AddOutput(this);
    SetLevel(0);
  }
  ~ViewsLog() override { g_logHub->RemoveOutput(this); }
  ViewsLog(const ViewsLog&) = delete;
  ViewsLog& operator=(const ViewsLog&) = delete;
  void Print(const qzWideString& line) override {
    const std::string text = qzWideToUtf8(line);
    for (const char* fault : kFaults)
      if (text.find(fault) != std::string::npos) {
        if (faults < 10) std::fprintf(stderr, "make_city_views: %s\n", text.c_str());
        ++faults;
      }
  }
  int faults = 0;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_city_views: %s\n", message.c_str());
  return 1;
}

int MakeMap(qzGameSession& session, const fs::path& game) {
  if (!GenerateWorldMap(session.World(), nullptr)) return Fail("the map generator wrote no picture");
  qzCityPicture view;
  std::string error;
  if (!ReadGeneratedPicture(ReadFileBytes("GeneratedMap.TGA"), view, error)) return Fail("GeneratedMap.TGA: " + error);
  const qzCityPicture map = Shrink(TurnToMinimap(view), kMapShrink);
  if (map.width < 1 || map.height < 1) return Fail("the map picture is too small to shrink");
  const qztImage image = MakeQZTImage(map.texels, map.width, map.height, 5, true);
  fs::create_directories(game / "Textures");
  if (!WriteFileBytes(game / "Textures" / "Map.QZT", WriteQZT(image))) return Fail("cannot write Textures/Map.QZT");
  return 0;
}

int MakeViews(const fs::path& game, int splitCount) {
  qzHeadlessEngine headless(u"make_city_views");
  if (!headless.HasDevice()) return Fail("no OpenGL device (is SDL_VIDEODRIVER=offscreen set?)");
  ViewsLog log;
  qzTestMode = true;
  auto session = std::make_unique<qzGameSession>();
  // The session's frame draws from a camera; the compile and the map use their own.
  auto* camera = new qzEntityCamera;
  session->Scene()->AddEntity(camera);
  session->camera = camera;
  session->World().camera = camera;
  if (!LoadHeadlessWorld(*session)) return Fail("the world's load stages never ended");
  session->World().SetSkySet(new qzSkySet(u"Skies\\Evening1"));

  if (const int status = MakeMap(*session, game)) return status;

  qzEngine& engine = headless.Engine();
  engine.SetMLP(session.get(), false);
  engine.Console()->QueueCommand(qzWideFromUtf8("SPLITCOUNT " + std::to_string(splitCount)));
  engine.Console()->QueueCommand(u"VISCOMPILE");
  engine.Frame();
  engine.SetMLP(nullptr, false);
  if (log.faults > 0) return Fail(std::to_string(log.faults) + " cells of the compile reported a fault");
  if (!fs::exists("Maps/World.QZV")) return Fail("VISCOMPILE wrote no Maps/World.QZV");
  // A cell lists what it sees in the order the queries answered, which
  // follows the renderer's timing; the same sets, each in the order of its
  // entity IDs and node indices, are written again so that every build ships
  // the same bytes. The cells in memory are the merged ones the compile wrote.
  qzVisibility& visibility = *session->World().Visibility();
  for (qzVisibilityCell& cell : visibility.cells) {
    std::sort(cell.entities.begin(), cell.entities.end(),
              [](const qzEntity* a, const qzEntity* b) { return (a ? a->GetId() : 0) < (b ? b->GetId() : 0); });
    std::sort(cell.pathNodes.begin(), cell.pathNodes.end());
  }
  if (!visibility.Write(u"Maps\\World.QZV", false)) return Fail("cannot write Maps/World.QZV again in order");
  fs::copy_file("Maps/World.QZV", game / "Maps" / "World.QZV", fs::copy_options::overwrite_existing);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_city_views <game folder> <work folder> <split count>\n");
    return 2;
  }
  char* end = nullptr;
  const long splitCount = std::strtol(argv[3], &end, 10);
  if (*end != '\0' || splitCount < 1 || splitCount > kMaxSplitCount)
    return Fail(std::string("the split count must be 1 to 1000, not ") + argv[3]);
  const fs::path game = fs::absolute(argv[1]);
  const fs::path work = fs::absolute(argv[2]);
  if (!fs::exists(game / "Maps" / "World.QZW")) return Fail(game.string() + " has no Maps/World.QZW");
  // A "Maps" of its own holding only the world file.
  PrepareHeadlessWork(game, work, {"Maps"});
  fs::create_symlink(game / "Maps" / "World.QZW", work / "Maps" / "World.QZW");
  fs::current_path(work);
  return MakeViews(game, static_cast<int>(splitCount));
}
