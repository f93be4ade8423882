// netpeer: a host, client or browser of the game's network, for tests and
// trial runs between processes. It polls every 10 ms and prints one line per
// event: READY once set up, DELIVER for every message its listener or probes
// take, CAR for each car it gives a new client (host), BEACON for each host
// it hears of (browse), CLOSED when its connection ends (client) and BYE at
// the end (after --seconds S, or on SIGTERM; exit code 0).
//
//   netpeer host [--seconds S]
//   netpeer client <address> [--seconds S]
//   netpeer browse [--seconds S]
//
// The game's port stays 24958 here; CORVANTIS_NET_PORT moves it. A host
// announces itself only while CORVANTIS_NET_BROADCAST says where beacons go.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/entity.h"
#include "engine/log/log_hub.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/net_messages.h"
#include "script/car_actions.h"
#include "script/messages/create_ped_message.h"
#include "script/messages/mp_messages.h"
#include "script/messages/race_messages.h"
#include "script/messages/rush_messages.h"
#include "script/messages/spawner_messages.h"
#include "script/trigger_messages.h"
#include "vehicles/bosses/boss_records.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/car/car_messages.h"
#include "vehicles/weapons/car_weapon.h"

namespace {

constexpr int32_t kGameId = 0x022B00B2;

// The one object shared with the signal handler, hence the type the language allows a handler to
// write.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag. Run sees it before its next poll, so the mode still closes its connection
// and prints BYE.
void OnTerminate(int) { g_stop = 1; }

// Flushes after every line, because output to a pipe is otherwise held back and a waiting process
// would not see READY or DELIVER in time.
void Line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Hex(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

// The cast keeps negative ids at eight digits: -1 prints as ffffffff.
std::string Hex32(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<uint32_t>(value));
  return text;
}

// The fields are target, id in hex, size, extra and the payload in hex. An empty payload leaves
// the line ending in a space.
void PrintDelivery(int32_t target, int32_t id, const uint8_t* payload, int32_t size, int32_t extra) {
  Line("DELIVER " + std::to_string(target) + " " + Hex32(id) + " " + std::to_string(size) + " " +
       std::to_string(extra) + " " + Hex(payload, static_cast<size_t>(size)));
}

// Log lines (refused frames among them) go to the error output.
class ErrorOutput : public qzConsoleOutput {
 public:
  // Registers itself, so the object has to outlive the logging it should catch; the destructor
  // takes it out of the hub again.
  ErrorOutput() {
    g_logHub->AddOutput(this);
    SetLevel(3);
  }
  ~ErrorOutput() override { g_logHub->RemoveOutput(this); }
  void Print(const qzWideString& line) override { std::fprintf(stderr, "%s\n", qzWideToUtf8(line).c_str()); }
};

// Takes the messages of its list (every one when it is empty) and prints
// each; on answers the owner query with its owner. `react` runs after.
class Receiver : public qzEntity {
  QZ_DECLARE_TYPE(Receiver)

 public:
  Receiver(int32_t target, std::vector<int32_t> takes, int32_t owner = 0)
      : target_(target), takes_(std::move(takes)), owner_(owner) {}

  bool CanHandle(int32_t id) override {
    if (takes_.empty()) return true;
    for (int32_t t : takes_)
      if (t == id) return true;
    return false;
  }

  // The order of the checks matters. The owner query is answered even when the list leaves it out,
  // and scene add and delete messages are declined even when the list is empty and would take
  // everything. Only then does react get its turn, and a true result from it suppresses the
  // standard DELIVER line. The result is 1 for a message taken and 0 for one declined.
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override {
    if (id == qzNetOwnerQueryMessage.id) {
      static_cast<qzNetOwnerQuery*>(data)->clientId = owner_;
      return 1;
    }
    if (id == qzSceneAddMessage.id || id == qzSceneDelMessage.id || !CanHandle(id)) return 0;
    if (react && react(id, data, size, extra)) return 1;
    // An entity in a scene prints under its own id, one outside any scene under the number given
    // to the constructor.
    PrintDelivery(GetScene() ? GetId() : target_, id, static_cast<uint8_t*>(data), size, extra);
    return 1;
  }

  // Handles a message itself (printing what it needs); false lets the
  // receiver print the delivery.
  std::function<bool(int32_t id, void* data, int32_t size, int32_t extra)> react;

 private:
  int32_t target_;
  std::vector<int32_t> takes_;
  int32_t owner_;
};

const std::vector<int32_t> kLoadingMessages = {qzLoadingMessageMessage.id, qzLoadScriptMessage.id,
                                               qzStartGameMessage.id};
const std::vector<int32_t> kCarMessages = {qzCarInputMessage.id, qzCarDataMessage.id, qzCarInitMessage.id,
                                           qzCarSetWeaponMessage.id, qzSpecialMessageMessage.id};

// Polls every 10 ms until the time is up or SIGTERM came.
void Run(double seconds, const std::function<void()>& poll) {
  // Uses the steady clock, so a change of the system time neither shortens nor stretches the run.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Zero or negative seconds means no time limit, leaving the stop flag as the only way out. The
  // flag and the time are checked once per round, so the end can come about 10 ms late.
  while (!g_stop && (seconds <= 0 || std::chrono::steady_clock::now() < end)) {
    poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int Host(double seconds) {
  // Declared first and therefore destroyed last: the receivers and the connection handed to it
  // below are gone before the scene is.
  qzNetHostNode scene;
  qzNetHost host;
  scene.SetConnection(&host);
  Receiver loading(3, kLoadingMessages);
  scene.AddEntity(&loading);
  // Held through pointers because the scene is given each receiver's address, which must not
  // change when the vector grows.
  std::vector<std::unique_ptr<Receiver>> cars;
  Receiver listener(0, {});
  listener.react = [&](int32_t id, void* data, int32_t size, int32_t extra) {
    // The size is compared before the cast, so a message of another length is left to the standard
    // delivery line.
    if (id == qzServerMessageMessage.id && size == static_cast<int32_t>(sizeof(qzServerMessage))) {
      auto* message = static_cast<qzServerMessage*>(data);
      // Fills in the caller's message in place; the values set here are what the encoded beacon
      // below contains.
      message->gameId = kGameId;
      message->hostName = u"netpeer";
      // Prints the encoded form and its size instead of the struct in memory, so the line shows
      // the bytes of the wire format.
      const qzBeaconBytes beacon = EncodeBeacon(*message, host.HostId(), kSysGamePort);
      PrintDelivery(0, id, beacon.data(), kBeaconSize, extra);
      return true;
    }
    if (id == qzConnectMessageMessage.id && size == static_cast<int32_t>(sizeof(qzConnectMessage))) {
      auto* message = static_cast<qzConnectMessage*>(data);
      const auto wire = EncodeConnectMessage(*message);
      PrintDelivery(0, id, wire.data(), kConnectWireSize, extra);
      const int32_t c = message->clientId;
      // The new client first gets its id as a 4-byte payload, then its own connect message back.
      // Both go out before its car joins the scene.
      host.SendReliable(1, qzLoginMessage.id, &c, 4, c);
      host.SendReliable(1, qzConnectMessageMessage.id, wire.data(), kConnectWireSize, c);
      // The client's id becomes the receiver's owner, which is what it answers to the owner query.
      cars.push_back(std::make_unique<Receiver>(0, kCarMessages, c));
      scene.AddEntity(cars.back().get());
      Line("CAR " + std::to_string(cars.back()->GetId()) + " " + std::to_string(c));
      return true;
    }
    // Echoes the ping to the client named by extra, which takes the place the client id has in the
    // sends above. With extra 0 there is nobody to answer, and the message is only printed.
    if (id == qzLobbyPingMessageMessage.id && extra != 0) {
      PrintDelivery(0, id, static_cast<uint8_t*>(data), size, extra);
      host.SendReliable(1, id, data, size, extra);
      return true;
    }
    return false;
  };
  scene.SetDefaultListener(&listener);
  // Only the variable's presence counts here, so an empty value also turns announcing on.
  const bool announce = std::getenv("CORVANTIS_NET_BROADCAST") != nullptr;
  if (!host.Start(u"", kSysGamePort, announce)) {
    Line("FAILED cannot host on the game port");
    return 1;
  }
  Line("READY");
  // The step of 0.01 s matches the 10 ms pause in Run.
  Run(seconds, [&] { host.Poll(0.01f); });
  // The connection closes first. The cars then go one by one, newest first, while the scene still
  // exists; clearing the vector would leave that order open.
  host.Close();
  while (!cars.empty()) cars.pop_back();
  Line("BYE");
  return 0;
}

int Client(const std::string& address, double seconds) {
  qzNetClientNode scene;
  qzNetClient client;
  scene.SetConnection(&client);
  Receiver listener(1, {});
  scene.SetDefaultListener(&listener);
  Receiver loading(0, kLoadingMessages), car(0, kCarMessages),
      trigger(0, {qzTriggerMessageMessage.id, qzScriptLinkMessageMessage.id, qzCreateCarMessageMessage.id,
                  qzCreatePedMessageMessage.id, qzSpawnBossMessageMessage.id, qzTrafficCarPoolMessage.id,
                  qzAddCarMessageMessage.id, qzDelCarMessageMessage.id, qzAddParkedMessage.id, qzDelParkedMessage.id,
                  qzTriggerAddCheckpointMessage.id, qzTriggerDelCheckpointMessage.id, qzTriggerFinishMessage.id,
                  qzEnterHighScoresMessage.id, qzDeadSequenceMessage.id, qzMPCreateCarMessageMessage.id,
                  qzMPActionMessageMessage.id}),
      bosses(0, {qzChopperDataMessage.id, qzChopperRocketMessage.id, qzRockDataMessage.id}),
      weapons(0, {qzAirStrikeFireMessage.id, qzMissileFireMessage.id, qzRocketFireMessage.id, qzMineFireMessage.id,
                  qzMiniGunFireMessage.id, qzMiniGunDataMessage.id, qzFlamerFireMessage.id});
  scene.AddEntity(&loading);
  scene.AddEntity(&car);
  scene.AddEntity(&trigger);
  scene.AddEntity(&bosses);
  scene.AddEntity(&weapons);
  if (!client.Connect(WideFromNarrow(address.c_str()), kSysGamePort)) {
    Line("FAILED cannot connect to " + address);
    return 1;
  }
  Line("READY");
  // Makes CLOSED a one-time line. The loop goes on polling after it until the time is up or the
  // stop flag is set.
  bool closed = false;
  Run(seconds, [&] {
    client.Poll(0.01f, true);
    if (!closed && !client.IsConnected()) {
      closed = true;
      Line("CLOSED");
    }
  });
  client.Disconnect();
  Line("BYE");
  return 0;
}

int Browse(double seconds) {
  qzNetClientNode scene;
  qzNetClient client;
  scene.SetConnection(&client);
  Receiver listener(1, {});
  listener.react = [](int32_t id, void* data, int32_t size, int32_t) {
    // Returning false hands everything but a well-sized server message to the standard DELIVER
    // line.
    if (id != qzServerMessageMessage.id || size != static_cast<int32_t>(sizeof(qzServerMessage))) return false;
    const auto* m = static_cast<qzServerMessage*>(data);
    std::string name;
    // The host name is printed as hex of its 16-bit units, low byte first, so "Ab" becomes
    // 41006200. A space in a name therefore cannot split the line into extra fields.
    for (char16_t c : m->hostName) {
      const uint8_t units[2] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)};
      name += Hex(units, 2);
    }
    Line("BEACON " + Hex32(m->gameId) + " " + std::to_string(m->hostId) + " " + qzWideToUtf8(m->address) + " " +
         std::to_string(m->port) + " " + name);
    return true;
  };
  scene.SetDefaultListener(&listener);
  // Zero means success here, unlike Connect and Start, which return true for it.
  if (client.StartDiscovery(kSysGamePort) != 0) {
    Line("FAILED cannot listen on the game port");
    return 1;
  }
  Line("READY");
  Run(seconds, [&] { client.Poll(0.01f, true); });
  client.Disconnect();
  Line("BYE");
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: netpeer host | client <address> | browse [--seconds S]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGTERM, OnTerminate);
  std::vector<std::string> args(argv + 1, argv + argc);
  double seconds = 0;
  // The option may stand anywhere. It is removed together with its value so the exact argument
  // counts below hold: "client X --seconds 5" leaves two arguments. Without a value it stays in
  // the list and leads to the usage text.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--seconds" && i + 1 < args.size()) {
      seconds = std::atof(args[i + 1].c_str());
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  }
  // Created before any mode runs and destroyed after it returns, which covers the log lines of
  // setup and shutdown.
  ErrorOutput errors;
  if (args.size() == 1 && args[0] == "host") return Host(seconds);
  if (args.size() == 2 && args[0] == "client") return Client(args[1], seconds);
  if (args.size() == 1 && args[0] == "browse") return Browse(seconds);
  return Usage();
}
