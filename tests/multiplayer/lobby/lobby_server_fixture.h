// The test lobby web server (lobby_server.py) in a process of its own on
// 127.0.0.1, and the web client's helpers: the requests it recorded, its host
// list, and frames polled until what a test waits for holds.
#pragma once

#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "multiplayer/lobby/lobby_web_client.h"
#include "tests/multiplayer/net/net_fixture.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_dir.h"

// A bound for a busy machine, never a measure.
constexpr auto kLobbyServerWait = std::chrono::seconds(60);

// Polls until done holds or the bound has passed; true when it held.
inline bool PollUntil(const std::function<bool()>& done, const std::function<void()>& frame) {
  const auto end = std::chrono::steady_clock::now() + kLobbyServerWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class LobbyServer {
 public:
  // mode: "" for the lobby, or one of the script's hostile modes.
  explicit LobbyServer(const std::string& mode = "", int limitSeconds = 120) {
    const std::string command = "/usr/bin/python3 '" + SourcePath("tests/multiplayer/lobby/lobby_server.py") +
                                "' serve '" + dir.File("port") + "' '" + dir.File("record") + "' '" +
                                dir.File("state") + "' " + std::to_string(limitSeconds) + " " + mode + " > '" +
                                dir.File("out") + "' 2>&1 & echo $!";
    std::string out;
    EXPECT_TRUE(ReadCommandOutput(command, &out));
    pid = std::atoi(out.c_str());
    EXPECT_TRUE(PollUntil([&] { return !ReadFileBytes(dir.File("port")).empty(); }, [] {}))
        << ReadFileBytes(dir.File("out"));
    port = std::atoi(ReadFileBytes(dir.File("port")).c_str());
  }
  ~LobbyServer() {
    if (pid > 0) kill(pid, SIGTERM);
  }
  LobbyServer(const LobbyServer&) = delete;
  LobbyServer& operator=(const LobbyServer&) = delete;

  // Every request as the server read it, in order.
  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    const std::string text = ReadFileBytes(dir.File("record"));
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      const Bytes bytes = FromHex(text.substr(at, end - at));
      requests.emplace_back(bytes.begin(), bytes.end());
    }
    return requests;
  }
  // The host list: "id<TAB>name<TAB>players" lines.
  std::string State() const { return ReadFileBytes(dir.File("state")); }

  TempDir dir;
  int pid = 0;
  int port = 0;
};
