// qzMPScreen_Live, the host browser's mode for internet games: it asks the
// lobby web server for the games registered there, registers a game of its
// own and asks for the address of a game to join. Internet entries do not
// age; the list changes only with a refresh.
#pragma once

#include "multiplayer/browser/mp_screen.h"
#include "multiplayer/lobby/lobby_web_client.h"

// The most games one list holds; further "GH_OK" replies are dropped.
constexpr size_t kMaxInternetEntries = 1000;

class qzMPScreen_Live : public qzMPBrowserMode {
 public:
  // The mode's web client, whose replies come back to the mode.
  class Web : public qzLobbyWebClient {
   public:
    explicit Web(qzMPScreen_Live* owner) : mode(owner) {}
    void OnReply(const qzWideString& word, const std::vector<uint8_t>& data) override { mode->OnReply(word, data); }
    qzMPScreen_Live* mode;
  };

  explicit qzMPScreen_Live(qzMPScreen* screen);

  void Update(float dt) override;
  void Refresh() override;
  void ConnectTo(const qzWideString& host, int32_t port) override;
  void Join(int32_t index) override;
  void Create() override;
  void OnReply(const qzWideString& word, const std::vector<uint8_t>& data);

  Web web{this};

 private:
  void AddListed(const std::vector<uint8_t>& data);

  // A game was opened or joined from this browser: it acts on nothing more.
  bool entered_ = false;
};
