// The game's own start-up as a new user meets it: the built game started
// windowed without movies in a game folder without settings, under a virtual
// X server of the bench's own (1024 x 768, as tests/e2e runs it), timed from
// the process's start by its verbose log's frame lines. "menu_s": to the main
// menu's first frame on screen (goal under 1 s); "city_s": with "-TEST", to
// the city's first frame; "city_less_fades_s" the same less the three
// seconds the loading screen spends on its fade-in and its fade to black
// (goal under 2 s). "large_city_s" and "large_city_less_fades_s": the same
// start with the city generator's large mode (`make_city --large 40`, 40 x 40
// blocks, no visibility file) as the game's map, as a modder's big city
// loads. "menu_cpu_s", "city_cpu_s" and "large_city_cpu_s": the processor
// time the game's main thread used to get there (what a busy machine cannot
// hide); "menu_mb", "city_mb" and "large_city_mb": the process's peak
// resident memory at those frames. Menu, city and large city runs
// alternate; medians of the rounds. The runs keep their caches in the
// bench's folder: "menu_first_s" and "menu_first_cpu_s" are the first
// start's, which found none.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr double kFadeSeconds = 3.0;    // the loading screen's fade-in (1 s) and fade to black (2 s)
constexpr double kGiveUpSeconds = 120;  // a run that shows nothing by then has failed
constexpr const char* kLargeBlocks = "40";

// A run that cannot go on: thrown, so the X server, the game and the folder
// the bench made are ended and removed on the way out.
[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

// The last lines of a log, for a failure's message.
std::string Tail(const fs::path& log, size_t count = 8) {
  std::ifstream in(log, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string tail;
  for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) tail += "\n  " + lines[i];
  return tail;
}

// Started in the folder given (or here), standard output and error to the
// file named (or nowhere).
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int fd3 = -1,
            const std::string& output = "/dev/null", const std::string& folder = "") {
  std::vector<char*> argv, envp;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) Fail("cannot start " + arguments[0]);
  return pid;
}

// Ends a child the bench started: asked first, killed when it lingers.
void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A virtual X server on a display it picks itself (-displayfd), answering
// GLX; its output goes to the log file given.
struct VirtualDisplay {
  pid_t pid = 0;
  std::string display;

  explicit VirtualDisplay(const fs::path& log) {
    int fds[2];
    if (pipe(fds) != 0) Fail("no pipe");
    pid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}, {}, fds[1],
                log.string());
    close(fds[1]);
    // The server writes its number and the line's end in two writes, and
    // dies when the second finds the pipe closed: read up to the line's end.
    std::string number;
    char c = 0;
    while (number.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    try {
      if (number.empty() || c != '\n') Fail("the virtual X server did not start:" + Tail(log));
      display = ":" + number;
      // The first OpenGL client of a fresh server can find GLX unusable; one
      // that waits for a GLX answer never does (tests/e2e/x_game.sh). A
      // server that died is told at once, not after the whole wait.
      for (int i = 0; i < 1200; ++i) {
        if (std::system(("DISPLAY=" + display + " xdriinfo >/dev/null 2>&1").c_str()) == 0) return;
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
          pid = 0;
          Fail("the virtual X server on " + display + " ended:" + Tail(log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      Fail("the virtual X server on " + display + " never answered a GLX query:" + Tail(log));
    } catch (...) {
      if (pid) Stop(pid);
      throw;
    }
  }
  ~VirtualDisplay() { Stop(pid); }
};

// Waits for a child the bench started and fails unless it ended with 0.
void WaitSucceeded(pid_t pid, const std::string& what, const fs::path& output) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail(what + " failed:" + Tail(output));
}

// The built game folder, its content linked and its settings folder copied,
// so the runs write their log and settings apart from the build. A large
// folder holds the city generator's large city as its only map, made by
// make_city in a scratch folder of its own (make_city also writes the sky's
// files, which here are the build's own, linked).
struct GameFolder {
  fs::path dir;

  explicit GameFolder(bool large = false) {
    char pattern[] = "/tmp/corvantis-startup-XXXXXX";
    dir = mkdtemp(pattern);
    try {
      for (const fs::directory_entry& entry : fs::directory_iterator(CORVANTIS_GAME_DIR)) {
        const fs::path name = entry.path().filename();
        if (name == "Misc" || name == "corvantis") fs::copy(entry.path(), dir / name, fs::copy_options::recursive);
        else if (large && name == "Maps") fs::create_directory(dir / name);
        else if (name != "Console.RTF") fs::create_directory_symlink(entry.path(), dir / name);
      }
      if (large) MakeLargeCity();
    } catch (...) {
      fs::remove_all(dir);
      throw;
    }
  }
  ~GameFolder() { fs::remove_all(dir); }

 private:
  void MakeLargeCity() {
    const fs::path scratch = dir / "large-city-work";
    fs::create_directory(scratch);
    const fs::path work = CORVANTIS_CITY_WORK, output = dir / "make_city.out";
    WaitSucceeded(Spawn({CORVANTIS_MAKE_CITY, "--large", kLargeBlocks, scratch.string(),
                         (work / "LampPost.QZM").string(), (work / "LightPole.QZM").string(), CORVANTIS_CITY_SKY},
                        {}, -1, output.string()),
                  "make_city --large", output);
    fs::rename(scratch / "Maps" / "World.QZW", dir / "Maps" / "World.QZW");
    fs::remove_all(scratch);
  }
};

struct Run {
  double seconds;
  double cpuSeconds;  // of the game's main thread
  double peakMegabytes;
};

double PeakMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The processor time the main thread used, user and system: on a busy
// machine what the game itself spent, whatever it waited for the processor.
double MainThreadSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Starts the game and waits until the state named has shown its first frame:
// its first frame line, then the next frame line (the first frame presented).
Run TimeToFirstFrame(const GameFolder& folder, const VirtualDisplay& x, const std::string& state, bool test) {
  fs::remove(folder.dir / "Console.RTF");
  fs::remove(folder.dir / "Misc" / "Config.OVS");
  std::vector<std::string> arguments = {(folder.dir / "corvantis").string(), "-F", "-M", "-W3"};
  if (test) arguments.push_back("-TEST");
  const auto start = Clock::now();
  // The game's kept shader translations (and Mesa's compiled programs) go to
  // the bench's folder: the first start finds none, the later ones their own.
  const pid_t pid = Spawn(arguments,
                          {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                           "XDG_CACHE_HOME=" + (folder.dir / "cache").string()},
                          -1, (folder.dir / "game.out").string(), folder.dir.string());

  const std::string mark = "qzEngine: Using " + state + " for ";
  std::ifstream log;
  std::string line, partial;
  bool seen = false;
  for (;;) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (elapsed > kGiveUpSeconds) {
      Stop(pid);
      Fail("no frame of " + state + " after " + std::to_string(kGiveUpSeconds) +
           " s; its log:" + Tail(folder.dir / "Console.RTF"));
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid)
      Fail("the game ended before " + state + " showed; its output:" + Tail(folder.dir / "game.out"));
    if (!log.is_open()) log.open(folder.dir / "Console.RTF", std::ios::binary);
    if (log.is_open()) {
      log.clear();
      while (std::getline(log, line)) {
        if (log.eof()) {  // a line still being written: read it whole later
          partial += line;
          break;
        }
        line = partial + line;
        partial.clear();
        if (line.find("qzEngine: Using ") == std::string::npos) continue;
        if (seen) {
          const Run run{elapsed, MainThreadSeconds(pid), PeakMegabytes(pid)};
          Stop(pid);
          return run;
        }
        seen = line.find(mark) != std::string::npos;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void GameStartUp(benchmark::State& state) {
  std::vector<Run> menu, city, large;
  try {
    GameFolder folder, largeFolder(true);
    VirtualDisplay x(folder.dir / "xvfb.log");
    for (auto _ : state) {
      for (int round = 0; round < kRounds; ++round) {
        menu.push_back(TimeToFirstFrame(folder, x, "Main", false));
        city.push_back(TimeToFirstFrame(folder, x, "Game", true));
        large.push_back(TimeToFirstFrame(largeFolder, x, "Game", true));
      }
    }
  } catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
    return;
  }
  const auto median = [](const std::vector<Run>& runs, double Run::*field) {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(run.*field);
    return Median(values);
  };
  state.counters["menu_s"] = median(menu, &Run::seconds);
  state.counters["city_s"] = median(city, &Run::seconds);
  state.counters["city_less_fades_s"] = median(city, &Run::seconds) - kFadeSeconds;
  state.counters["large_city_s"] = median(large, &Run::seconds);
  state.counters["large_city_less_fades_s"] = median(large, &Run::seconds) - kFadeSeconds;
  state.counters["menu_cpu_s"] = median(menu, &Run::cpuSeconds);
  state.counters["city_cpu_s"] = median(city, &Run::cpuSeconds);
  state.counters["large_city_cpu_s"] = median(large, &Run::cpuSeconds);
  // The very first start, with nothing kept from an earlier one.
  state.counters["menu_first_s"] = menu.front().seconds;
  state.counters["menu_first_cpu_s"] = menu.front().cpuSeconds;
  state.counters["menu_mb"] = median(menu, &Run::peakMegabytes);
  state.counters["city_mb"] = median(city, &Run::peakMegabytes);
  state.counters["large_city_mb"] = median(large, &Run::peakMegabytes);
}
BENCHMARK(GameStartUp)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
