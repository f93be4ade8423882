// qzMPScreen, the host browser "MPMenu": the list of games found, buttons to
// open a game, refresh the list, switch between the local network and the
// internet and go back, and the console command "CONNECT". How games are
// found and joined is the browser mode's (qzMPBrowserMode); opening and
// joining end in the two procedures here, which build the lobby.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/entity.h"
#include "framework/gui/menu_screen.h"
#include "frontend/widgets/button.h"
#include "frontend/widgets/list_box.h"
#include "frontend/widgets/panel.h"
#include "multiplayer/net/net_records.h"

class qzMPScreen;
class qzNetClient;
class qzNetClientNode;

// One listed game; the first six fields are a qzServerMessage's.
struct qzMPHostEntry {
  int32_t gameId = 0;
  int32_t hostId = 0;
  qzWideString address;
  int32_t port = 0;
  qzWideString hostName;
  std::array<uint8_t, kGameBlockSize> description{};
  float timeLeft = 10.0f;
};

// Where the games of the list come from: the local network or the internet.
class qzMPBrowserMode {
 public:
  explicit qzMPBrowserMode(qzMPScreen* screen) : owner(screen) {}
  virtual ~qzMPBrowserMode() = default;
  qzMPBrowserMode(const qzMPBrowserMode&) = delete;
  qzMPBrowserMode& operator=(const qzMPBrowserMode&) = delete;

  // Once a frame while the screen is current.
  virtual void Update(float dt) = 0;
  // Forgets every entry and starts looking again.
  virtual void Refresh() = 0;
  virtual void ConnectTo(const qzWideString& host, int32_t port) = 0;
  virtual void Join(int32_t index) = 0;
  virtual void Create() = 0;

  std::vector<qzMPHostEntry> entries;  // entry i is row i of the host list
  qzMPScreen* owner;
};

class qzMPPanel : public qzNewPanel {
  QZ_DECLARE_TYPE(qzMPPanel)
  QZ_DECLARE_DISPATCH(qzMPPanel, qzNewPanel)

 public:
  explicit qzMPPanel(qzMPScreen* owner);
  virtual void OnItemClicked(void* payload);
  virtual void OnItemDoubleClicked(void* payload);

  qzMPScreen* screen;
};

class qzMPScreen : public qzMenuScreen {
 public:
  // What the screen answers as an entity; it handles no message.
  class Receiver : public qzEntity {
    QZ_DECLARE_TYPE(qzMPScreen)
  };

  qzMPScreen();
  ~qzMPScreen() override;

  void HandleInput() override;
  void Update() override;
  void Enter() override;
  void Removed() override;
  void Draw() override;

  void AddHostRow(int32_t entry);
  void RemoveHostRow(int32_t row);
  // Joins a listed game that has room; anything else is ignored.
  void JoinHost(int32_t entry);
  void SwitchMode(bool local);
  // "CONNECT" with its argument.
  void Connect(const qzWideString& argument);

  std::unique_ptr<qzMPBrowserMode> mode;
  uint8_t modeIsLocal = 1;
  std::unique_ptr<qzMPPanel> panel;
  qzNewButton createButton;
  qzNewButton refreshButton;
  qzNewButton modeButton;
  qzNewButton backButton;
  qzNewColumnList hostList{3};
  // Shown over the internet list while no lobby server is set: the list
  // stays empty and Create does nothing, and the player is told why.
  std::array<qzNewImageLabel, 2> offlineNotice;
  qzFocusStack focus;
  uint8_t endSessionPending = 0;
  Receiver receiver;

 private:
  void Layout();
  std::unique_ptr<qzConsoleCommand> connect_;
};

// Pushes a new host browser over the current screen: the main menu's
// multiplayer entry, the lobby's way out, and the end of a network game
// that has no lobby to go back to.
void OpenHostBrowser();

// "CONNECT"'s argument: the host before the first ':' (all of it without
// one), the port after it read as a decimal integer that saturates, 24958
// without a ':'. False, port untouched, when the port lies outside 0-65,535.
bool ParseConnectArgument(const qzWideString& argument, qzWideString& host, int32_t& port);

// Opening a game: this machine hosts on the game port and joins itself with
// the client given (the mode's, or a new one), and the lobby takes the
// connections over. False when the host or the connection fails; the client
// and its node are then left with the caller.
bool OpenGame(std::unique_ptr<qzNetClient>& client, std::unique_ptr<qzNetClientNode>& clientNode, bool internet);
// Joining a game: the client connects to the host, and the lobby takes it
// over. False when the connection fails; the objects stay with the caller.
bool JoinGame(std::unique_ptr<qzNetClient>& client, std::unique_ptr<qzNetClientNode>& clientNode,
              const qzWideString& host, int32_t port);
