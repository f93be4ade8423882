// qzMPScreen_Local, the host browser's mode for the local network: it hears
// the hosts' beacons on the game port, keeps one entry per host still
// announcing (a host silent for ten seconds goes), and joins or opens games
// with its own discovery client.
#pragma once

#include <memory>

#include "multiplayer/browser/mp_screen.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"

class qzMPScreen_Local : public qzMPBrowserMode {
 public:
  // Hears only qzServerMessage; there is no base class to ask.
  class Receiver : public qzEntity {
    QZ_DECLARE_TYPE(qzMPScreen_Local)

   public:
    explicit Receiver(qzMPScreen_Local* owner) : mode(owner) {}
    bool CanHandle(int32_t id) override;
    int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override;
    qzMPScreen_Local* mode;
  };

  // Discovery starts at once on the game port.
  explicit qzMPScreen_Local(qzMPScreen* screen);
  ~qzMPScreen_Local() override;

  void Update(float dt) override;
  void Refresh() override;
  void ConnectTo(const qzWideString& host, int32_t port) override;
  void Join(int32_t index) override;
  void Create() override;
  void OnServerMessage(const qzServerMessage& message);

  // Null once a game took them over.
  std::unique_ptr<qzNetClient> client;
  std::unique_ptr<qzNetClientNode> clientNode;
  Receiver receiver{this};

 private:
  void Bind();
};
