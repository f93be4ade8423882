#include "app/startup.h"

#include <cstdio>
#include <string>

#include "editor/editor_app.h"
#include "engine/core/command_line.h"
#include "engine/core/timer.h"
#include "engine/files/archive_source.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/input/di8_input.h"
#include "engine/log/log_hub.h"
#include "engine/platform/window.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "framework/core/movie_player.h"
#include "framework/gui/menu_screen.h"
#include "framework/gui/slider.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"
#include "frontend/front_end_sounds.h"
#include "frontend/load_screen.h"
#include "frontend/settings.h"
#include "render/shaders/shader_programs.h"
#include "render/text/font.h"
#include "render/video/video.h"
#include "script/rush_nodes.h"
#include "sys/shader/hlsl_cache.h"
#include "sys/termination.h"
#include "sys/window.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"

qzEntryArguments g_entryArguments;

namespace {

// Kept by a plain pointer so it stays reachable while it is on the stack.
qzLoadScreen* g_testLoadScreen = nullptr;

// An X server started just before the game may not take connections yet, and
// one whose last client has just left resets itself and drops whoever
// connects meanwhile: the start-up waits this long for its display, trying
// again every tenth of a second.
constexpr uint32_t kDisplayWaitMs = 15000;
constexpr uint32_t kDisplayRetryMs = 100;

// Opens the display, waiting while it may still come, and says so in the log
// and on standard error (the log file does not exist yet). When it never
// comes, the window's creation says why.
void OpenDisplay() {
  std::string why;
  sysDisplayState state = sysOpenDisplay(&why);
  if (state != sysDisplayState::NotYet) return;
  LogWarning(g_logHub, "qzWindow: Waiting for the display: %hs", why.c_str());
  std::fprintf(stderr, "Corvantis: waiting up to %u s for the display: %s\n", kDisplayWaitMs / 1000, why.c_str());
  qzClockSource& clock = qzSystemClock();
  const uint32_t start = clock.Milliseconds();
  while (state == sysDisplayState::NotYet && clock.Milliseconds() - start < kDisplayWaitMs &&
         !sysTerminationRequested()) {
    clock.SleepMilliseconds(kDisplayRetryMs);
    state = sysOpenDisplay(&why);
  }
  const float waited = static_cast<float>(clock.Milliseconds() - start) / 1000.0f;
  if (state == sysDisplayState::Open) {
    LogWarning(g_logHub, "qzWindow: The display answered after %.1f s", waited);
    std::fprintf(stderr, "Corvantis: the display answered after %.1f s\n", waited);
  }
}

// Without a video device nothing can be drawn: the user learns why on
// standard error too, where a game that ends at once is looked for first.
void ReportNoDevice(const qzWindow& window, const qzVideo& video) {
  std::fprintf(stderr, "Corvantis: no video device, so the game ends.\n");
  if (!window.createError.empty()) std::fprintf(stderr, "Corvantis: the window: %s\n", window.createError.c_str());
  if (!video.DeviceFailure().empty())
    std::fprintf(stderr, "Corvantis: the device: %s\n", video.DeviceFailure().c_str());
  std::fflush(stderr);
}

}  // namespace

qzIntRect GameWindowRect(bool fullScreen, int desktopWidth, int desktopHeight) {
  if (fullScreen) return qzIntRect{0, 0, 800, 600};
  const int left = (desktopWidth - 800) / 2;
  const int top = (desktopHeight - 600) / 2;
  return qzIntRect{left, top, left + 800, top + 600};
}

void StartTestMission() {
  EnableContinueEntry(true);
  qzScene* scene = g_gameSession->Scene();
  scene->SetNextId(3);
  for (int i = 1; i <= 4; ++i) {
    auto* player = new qzRushCreatePlayerParameter;
    qzFormat(player->name, "Player %d", i);
    player->driverName = u"Olvek";
    player->carName = u"Scooter1";
    player->local = true;
    player->ai = i > 1;  // player 1 is the human player
    scene->AddEntity(player);
    qzPlayerParameterIds.push_back(player->GetId());
  }
  g_testLoadScreen = new qzLoadScreen(0);
  g_testLoadScreen->scriptPath = u"Scripts\\Autoload.qzScript";
  g_testLoadScreen->worldPath = u"Maps\\World.QZW";
  g_engine->PushMLP(g_testLoadScreen, true);
}

void CountDownSettingsSave(float frameTime) {
  const float before = g_settings.saveCountdown;
  g_settings.saveCountdown = before - frameTime;
  if (g_settings.saveCountdown <= 0.0f && before > 0.0f) g_settings.Save();
}

int qzWinMain(const qzEntryArguments& arguments) {
  g_entryArguments = arguments;
  KeepEditorArguments(arguments.instance, arguments.previousInstance, arguments.commandLine, arguments.showCommand);
  const qzStartSwitches switches = ParseCommandLine(arguments.commandLine);
  if (switches.runEditor)
    return AfxWinMain(arguments.instance, arguments.previousInstance, arguments.commandLine, arguments.showCommand);
  // SIGTERM or SIGINT from here on ends the game as its window's close does.
  sysCatchTermination();

  // Loose files win over archive members of the same path.
  qzFileSystem::AddSource(new qzFolderSource);
  qzFileSystem::AddSource(new qzArchiveSource(u"Data.QZP"));
  // Programs translated in an earlier run are read back instead of translated again.
  SetShaderTranslationCache(sysUserHlslCacheFolder());
  qzEngine& engine = *g_engine;
  engine.Setup(switches.logLevel);

  // The desktop's size and the window come over one connection to the
  // display: the first one closed before the window's opened could leave an
  // X server without a client, which resets it.
  OpenDisplay();
  int desktopWidth = 0, desktopHeight = 0;
  sysGetDesktopSize(desktopWidth, desktopHeight);
  qzWindow* window = qzWindow::Create(u"Corvantis", GameWindowRect(switches.fullScreen, desktopWidth, desktopHeight),
                                      switches.fullScreen);
  sysCloseDisplay();
  engine.SetWindow(window);
  window->Show();

  qzInput* input = new DI8Input(&EngineLanguageText);
  qzSoundSystem* sound = CreateSoundSystem();
  qzVideo* video = CreateVideo();
  engine.Init(video, sound, input, u"English");

  g_settings.EnterFrontEndDisplay();
  if (sysTerminationRequested()) {
    // Asked to end while it started (waiting for its display, say): it ends
    // here, cleanly, whether or not it found a device.
    ConsolePrintf(g_logHub, "Shutting down...");
    engine.Shutdown();
    return 0;
  }
  if (!video->IsDeviceCreated()) {
    // The device logged why; without one nothing can be drawn.
    ReportNoDevice(*window, *video);
    ConsolePrintf(g_logHub, "Shutting down...");
    engine.Shutdown();
    return 1;
  }
  qzFileSystem::AddFontFile(u"Fonts\\HUD Font.TTF");
  engine.SetDefaultFont(qzFont::CreateWithSets(31, EngineLanguageText(555662), 12, true, 0.25f, 2.0f,
                                               qzColour{1.0f, 1.0f, 1.0f, 1.0f}, qzColour{0.0f, 0.0f, 0.0f, 1.0f}));
  sound->Init(window);
  input->Init(window, switches.fullScreen);

  BuildFrontEnd();
  g_settings.EnterFrontEndDisplay();

  if (switches.testStart) {
    StartTestMission();
  } else {
    if (switches.playMovies) {
      qzMoviePlayer player;
      PlayIntroMovies(player, window);
    }
    engine.SetMLP(GetMainMenu(), true);
    g_introMusic = sound->CreateSound(u"Intro.OGG", false, true, false);
    MusicGroup.AddChild(g_introMusic);
    g_introMusic->Play(true);
  }

  input->Update(0.1f);
  engine.StartLoop();
  while (engine.IsRunning()) {
    engine.Frame();
    if (engine.Window()) engine.Window()->PumpMessages();
    if (sysTerminationRequested()) engine.SetRunning(false);
    CountDownSettingsSave(engine.FrameTime());
  }

  ConsolePrintf(g_logHub, "Shutting down...");
  // The screens' pictures and render targets go while their video exists.
  ReleaseFrontEnd();
  qzMenuScreen::ReleaseShared();
  qzSlider::ReleaseShared();
  engine.Shutdown();
  g_introMusic = nullptr;  // the sound system took its instances with it
  g_settings.Save();
  return 0;
}
