// qzNewCarMPSection, the lobby: the career hub's car section in its
// multiplayer form. The same class runs on the host machine (holding the
// host with its scene and the host's own client) and on a client machine
// (holding only its client): it keeps the player rows, the chat, readiness,
// the host record and the keep-alive pings, and sends the start. Its
// receiver is the default listener of the network scenes it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/entity.h"
#include "frontend/car_section.h"
#include "frontend/widgets/list_box.h"
#include "multiplayer/lobby/lobby_records.h"
#include "multiplayer/lobby/lobby_web_client.h"

class qzNetClient;
class qzNetClientNode;
class qzNetHost;
class qzNetHostNode;
class qzScene;

// A client pings the host this often; the host drops a player it has not
// heard ping for twice as long, a newcomer included.
constexpr float kLobbyPingPeriod = 5.0f;

// One player in the lobby, in the order of arrival.
struct qzLobbyPlayer {
  int32_t clientId = 0;
  qzWideString name;
  int32_t car = 0;  // the car type's name hash
  int32_t colour = 0;
  // Host side: below -kLobbyPingPeriod the player counts as silent. A
  // newcomer starts as if it had just pinged: its machine connects before it
  // builds its hub, which a busy machine takes seconds over, and a newcomer
  // with half the time was dropped before its first frame.
  float pingTimer = kLobbyPingPeriod;
  uint8_t announced = 0;  // the host has told the chat of the player's name
  uint8_t ready = 0;
};

// An internet host keeps its game registered on the lobby web server through
// the web client it is.
class qzNewCarMPSection : public qzNewCarSection, public qzLobbyWebClient {
 public:
  // The lobby as a message receiver: in no scene, the default listener of
  // the lobby's network scenes. Its table holds the lobby's ten messages;
  // a payload shorter than its record is dropped.
  class Receiver : public qzEntity {
    QZ_DECLARE_TYPE(qzNewCarMPSection)
    QZ_DECLARE_DISPATCH(Receiver, qzEntity)

   public:
    explicit Receiver(qzNewCarMPSection* owner);
    qzNewCarMPSection* section;
  };

  explicit qzNewCarMPSection(qzNewSelectMenu* menu);
  // Kicks the clients and closes what the lobby holds (see the .cpp).
  ~qzNewCarMPSection() override;

  void Reset() override;
  void SelectCar(int32_t car, int32_t colour) override;
  void SetCarOption(bool flag) override;
  void RefreshMissionLock() override;
  void HandleInput(qzWidgetContext& context) override;
  void Update(float dt) override;
  void Draw(qzWidgetContext& context) override;

  // The messages, each with (payload, size, extra): extra is the sending
  // client's ID for what the host scene delivers, 0 for the client scene's.
  virtual void OnServerMessage(void* payload, int32_t size, int32_t extra);
  virtual void OnConnectMessage(void* payload, int32_t size, int32_t extra);
  virtual void OnDisconnectMessage(void* payload, int32_t size, int32_t extra);
  virtual void OnKickedMessage(void* payload, int32_t size, int32_t extra);
  virtual void OnLogin(void* payload, int32_t size, int32_t extra);
  virtual void OnPlayerMessage(void* payload, int32_t size, int32_t extra);
  virtual void OnHostMessage(void* payload, int32_t size, int32_t extra);
  virtual void OnLobbyPing(void* payload, int32_t size, int32_t extra);
  virtual void OnChatMessage(void* payload, int32_t size, int32_t extra);
  virtual void OnStartLoad(void* payload, int32_t size, int32_t extra);
  // The lobby web server's answer to a validation: "VC_OK" lets in the
  // waiting client it was asked for.
  void OnReply(const qzWideString& word, const std::vector<uint8_t>& data) override;
  // A client the lobby web server did not vouch for goes: its waiting slot
  // would hold a place in the game for good.
  void OnValidationFailed(int32_t clientId, const std::string& address) override;

  // The host and its scene, bound to each other; the receiver becomes the
  // scene's listener. The lobby reaches a scene only through its
  // connection: a scene the game session replaces (and deletes) unbinds
  // itself, and the lobby holds none from then on.
  void AttachHost(std::unique_ptr<qzNetHost> connection, qzNetHostNode* scene);
  void AttachClient(std::unique_ptr<qzNetClient> connection, qzNetClientNode* scene);
  // A network scene the game session does not hold: the lobby deletes it.
  void KeepScene(std::unique_ptr<qzScene> scene);

  void ShowClientWaitText();
  void SendChatLine();
  void SendPlayerInfo();
  void SendHostInfo(int32_t clientId, bool now);
  void OnStartPressed();
  void KickSelectedPlayer();
  void Leave();
  // The lobby's stay ends (the hub leaves, or it goes): the clients are
  // kicked, an internet game is unregistered, the connections close and no
  // scene keeps the lobby as its listener. Nothing is left for the
  // destructor, so a scene another lobby makes the session's later is
  // never reached from here.
  void LetGo();
  void ToggleSubPanel();

  // The host's checks and the start record to every client.
  bool MayStart() const;
  void StartLoading();
  // This machine's client ID (0 before the host's qzLogin).
  int32_t OwnClientId() const;
  // The row of the client ID, or null.
  qzLobbyPlayer* FindPlayer(int32_t clientId);
  // The record of the host's game as it stands.
  qzHostRecord MakeHostRecord() const;

  bool IsHost() const { return host != nullptr; }
  qzNetClient* Client() const { return client.get(); }
  qzNetHost* Host() const { return host.get(); }
  qzNetClientNode* ClientScene() const;
  qzNetHostNode* HostScene() const;

  std::vector<qzLobbyPlayer> players;
  int32_t hostClientId = -1;
  uint8_t ready = 0;
  uint8_t internetHost = 0;
  // Client side: seconds until the next ping is due, counted from the last
  // one sent; and how long the one sent has waited for its answer.
  float pingCountdown = 0.0f;
  uint8_t pingSent = 0;
  float pingWait = 0.0f;
  uint8_t hostFlag = 0;
  uint8_t carView = 1;
  float hostRecordCountdown = -1.0f;
  Receiver receiver{this};

  qzNewImageLabel viewLabel;
  qzNewImageLabel gameNameLabel;
  qzNewButton toggleButton;
  qzNewButton kickButton;
  qzNewListBox chatList;
  qzNewColumnList playerList{3};
  qzNewEditBox chatInput;
  qzNewTextField gameName;
  qzNewPanel lobbyPanel;
  qzNewPanel carPanel;

 private:
  void BuildLobbyLayout();
  // The host's side of a new connection: the newcomer learns everything.
  void AcceptPlayer(const qzConnectMessage& message, int32_t clientId);
  void AddPlayer(int32_t clientId);
  void RemovePlayer(int32_t clientId);
  // The row's name, car and readiness in the player list.
  void ShowPlayer(const qzLobbyPlayer& player);
  void AddChatLine(const qzWideString& text);
  void SendChatToAll(const qzWideString& text);
  void Pings(float dt);
  void SendToHost(const qzTypeRecord& message, const void* payload, int32_t size);
  void SendToClients(const qzTypeRecord& message, const void* payload, int32_t size, int32_t clientId);

  std::unique_ptr<qzNetClient> client;
  std::unique_ptr<qzNetHost> host;
  std::vector<std::unique_ptr<qzScene>> keptScenes_;
  // What this machine's last player record said of the car.
  int32_t sentCar_ = 0;
  int32_t sentColour_ = -1;
};
