// make_menu_pictures <game folder> <work folder>: the menus' entry pictures,
// "Menu\menuimage_1_<n>.QZT" (the main menu's six entries) and
// "Menu\menuimage_2_<n>.QZT" (the options menu's four), 300 x 226, drawn by
// the game's own code on Mesa's OpenGL (SDL_VIDEODRIVER=offscreen): the
// sample city under its evening sky from places along its streets, with the
// sample car standing on them in its four colours. In a work folder that sees
// the game folder's content, it loads the world through the session's load
// stages, stands the cars on the street, lets them settle, and draws each
// view as the session draws its frame (the visible set from the game camera,
// then passes 1 to 31). A view whose middle shows nothing but one colour
// stops the build: the picture would be the plain box it replaces.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/city/headless_game.h"
#include "tools/textures/qzt_writer.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "world/city/world_render.h"
#include "world/environment/sky_set.h"
#include "world/environment/visibility.h"
#include "world/session/game.h"
#include "world/session/world_scene.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 300, kHeight = 226;

// Where a picture is taken from and what it looks at, in the city's units
// (the west street runs along x = 0, its south end at z = 300; the ground is
// at y = -25).
struct View {
  const char* name;
  qzVector3 eye, target;
  float fov;  // radians, across the picture's height
};

// The main menu's entries (continue, single player, multiplayer, options,
// credits, quit), then the options menu's (video, sound, controls, back).
const View kViews[] = {
    {"menuimage_1_1", {0, -3, 175}, {0, -15, 40}, 0.9f},         // behind the car, up the west street
    {"menuimage_1_2", {15, -12, 45}, {0, -18, 100}, 0.8f},       // the car's nose, from ahead
    {"menuimage_1_3", {595, -2, -130}, {600, -20, -30}, 0.8f},   // four on a grid on the east street
    {"menuimage_1_4", {18, -14, 125}, {-2, -18, 98}, 0.8f},      // the car from behind, beside it
    {"menuimage_1_5", {0, 40, -880}, {0, -25, -300}, 0.9f},      // down the west street from above
    {"menuimage_1_6", {0, -10, -200}, {0, 35, -900}, 0.9f},      // up the street to the evening sky
    {"menuimage_2_1", {-10, 10, -300}, {600, -25, -300}, 0.9f},  // along the cross street
    {"menuimage_2_2", {-12, -5, 20}, {10, 0, -400}, 0.8f},       // the street's lamps
    {"menuimage_2_3", {0, -8, 140}, {0, -18, 100}, 0.7f},        // the car's tail
    {"menuimage_2_4", {0, -5, -300}, {0, -10, 300}, 0.9f},       // back down the west street
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_menu_pictures: %s\n", message.c_str());
  return 1;
}

// A car of the type in the skin, on the street facing north (its nose along
// -z), dropped from where the spawn raises it.
qzCar* StandCar(const qzCarType& type, int32_t skin, float x, float z) {
  qzCar* car = qzCar::Create(&type, skin);
  if (!car) return nullptr;
  car->Spawn(qzVector3(x, -20.0f, z), qzQuaternion(), qzVector3(), 0);  // into the session's scene
  car->lights = 0;                                                      // the body reads better than the lamps' glare
  return car;
}

// One frame as the session draws it, read back: 800 x 600 texels 0xAARRGGBB.
std::vector<uint32_t> Frame(qzGameSession& session, qzEntityCamera& camera) {
  qzVideo* video = g_engine->Video();
  qzWorldScene& world = session.World();
  camera.Update();
  video->BeginScene();
  video->SetViewport(&world, qzRect{0, 0, 800, 600}, 0.0f, 1.0f);
  video->Clear(qzClearTarget | qzClearDepth | qzClearStencil, qzColour{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
  world.SetViewAndProjection(camera.View(), camera.Projection());
  qzWorldRender::ClearRenderList();
  world.Visibility()->CollectVisible(&camera, 1, 31);
  world.WorldRender()->BuildDynamicGeometry();
  world.BeginPass(true);
  world.RenderPasses(&camera, 1, 31);
  video->EndScene();
  video->Present();
  std::vector<uint32_t> pixels;
  if (!video->ReadFrontBuffer(pixels)) pixels.clear();
  return pixels;
}

// The frame's middle at the picture's shape (300 : 226 of its 800 x 600),
// box-filtered down to the picture's size, opaque.
std::vector<uint32_t> Picture(const std::vector<uint32_t>& frame) {
  const float scale = std::min(800.0f / kWidth, 600.0f / kHeight);
  const float left = (800.0f - kWidth * scale) * 0.5f, top = (600.0f - kHeight * scale) * 0.5f;
  std::vector<uint32_t> picture(static_cast<size_t>(kWidth * kHeight));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int x0 = static_cast<int>(left + x * scale),
                x1 = std::max(x0 + 1, static_cast<int>(left + (x + 1) * scale));
      const int y0 = static_cast<int>(top + y * scale), y1 = std::max(y0 + 1, static_cast<int>(top + (y + 1) * scale));
      uint32_t sum[3] = {0, 0, 0}, n = 0;
      for (int v = y0; v < y1 && v < 600; ++v)
        for (int u = x0; u < x1 && u < 800; ++u) {
          const uint32_t p = frame[static_cast<size_t>(v * 800 + u)];
          sum[0] += (p >> 16) & 0xFF;
          sum[1] += (p >> 8) & 0xFF;
          sum[2] += p & 0xFF;
          ++n;
        }
      if (n == 0) n = 1;
      picture[static_cast<size_t>(y * kWidth + x)] = 0xFF000000u | (sum[0] / n) << 16 | (sum[1] / n) << 8 | sum[2] / n;
    }
  }
  return picture;
}

// How many different colours (by 16 levels a channel) the picture holds.
size_t Colours(const std::vector<uint32_t>& picture) {
  std::vector<bool> seen(4096, false);
  size_t count = 0;
  for (uint32_t p : picture) {
    const size_t key = ((p >> 20) & 0xF) << 8 | ((p >> 12) & 0xF) << 4 | ((p >> 4) & 0xF);
    if (!seen[key]) {
      seen[key] = true;
      ++count;
    }
  }
  return count;
}

int MakePictures(const fs::path& game) {
  qzHeadlessEngine headless(u"make_menu_pictures");
  if (!headless.HasDevice()) return Fail("no OpenGL device (is SDL_VIDEODRIVER=offscreen set?)");
  auto session = std::make_unique<qzGameSession>();
  if (!LoadHeadlessWorld(*session)) return Fail("the world's load stages never ended");
  session->World().SetSkySet(new qzSkySet(u"Skies\\Evening1"));
  auto* mission = new qzGame;  // the game camera
  session->Scene()->AddEntity(mission);
  session->currentGame = mission;
  qzEntityCamera* camera = session->camera;
  if (!camera) return Fail("no game camera");
  camera->SetViewport(0, 0, 800, 600);
  camera->SetFarClip(4000.0f);
  camera->mode = qzEntityCamera::kFreeMode;

  LoadCarCatalogue(false);
  const int32_t index = FindCarType(u"Scooter1", false);
  const qzCarType* type = GetCarType(index);
  if (!type) return Fail("no car type Scooter1 in the catalogue");
  // The player's car alone on the west street, and four in their colours on
  // a grid on the east street as a race starts.
  const struct {
    int32_t skin;
    float x, z;
  } cars[] = {{0, 0.0f, 100.0f}, {0, 594.0f, -100.0f}, {1, 606.0f, -70.0f}, {2, 594.0f, -40.0f}, {3, 606.0f, -10.0f}};
  for (const auto& c : cars)
    if (!StandCar(*type, c.skin, c.x, c.z)) return Fail("the car could not be made");
  // Two seconds of steps: the cars drop onto the street and settle.
  for (int step = 0; step < 150; ++step) {
    qzSetStepAccumulator(0.0f);
    session->World().FixedStep(camera, 1.0f / 75.0f);
  }

  fs::create_directories(game / "Menu");
  for (const View& view : kViews) {
    qzVector3 forward = view.target - view.eye;
    forward.Normalize();
    qzMatrix axes;
    // The camera's axes in the world (it looks along its negative z); its
    // orientation turns the world into them.
    qzMatrix::FromForward(qzVector3(-forward.x, -forward.y, -forward.z), axes);
    axes.Transpose(axes);
    qzQuaternion rotation;
    rotation.FromMatrix(axes);
    rotation.Normalize();
    camera->ownPosition = view.eye;
    camera->ownRotation = rotation;
    camera->SetFov(view.fov);
    camera->SetAspect(800.0f / 600.0f);
    // The first frame of a view lets the visible set and the shaders settle.
    Frame(*session, *camera);
    const std::vector<uint32_t> frame = Frame(*session, *camera);
    if (frame.size() != 800u * 600u) return Fail(std::string(view.name) + ": the frame could not be read back");
    const std::vector<uint32_t> picture = Picture(frame);
    // Kept in the work folder as plain bytes (r, g, b, a) to look at.
    std::vector<uint8_t> rgba;
    for (uint32_t p : picture)
      for (int shift : {16, 8, 0, 24}) rgba.push_back(static_cast<uint8_t>(p >> shift));
    WriteFileBytes(std::string(view.name) + ".rgba", rgba);
    if (Colours(picture) < 64) return Fail(std::string(view.name) + ": the view shows next to nothing");
    const qztImage image = MakeQZTImage(picture, kWidth, kHeight, 5, true);
    if (!WriteFileBytes(game / "Menu" / (std::string(view.name) + ".QZT"), WriteQZT(image)))
      return Fail(std::string("cannot write Menu/") + view.name + ".QZT");
  }
  for (const auto& [id, entity] : session->Scene()->Entities())
    if (dynamic_cast<qzCar*>(entity)) entity->Destroy();
  session->Scene()->DeletePending();
  session.reset();
  ClearCarCatalogue();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_menu_pictures <game folder> <work folder>\n");
    return 2;
  }
  const fs::path game = fs::absolute(argv[1]);
  const fs::path work = fs::absolute(argv[2]);
  if (!fs::exists(game / "Maps" / "World.QZW")) return Fail(game.string() + " has no Maps/World.QZW");
  // The work folder's own Menu: the game folder's is where the pictures go.
  PrepareHeadlessWork(game, work, {"Menu"});
  fs::current_path(work);
  return MakePictures(game);
}
