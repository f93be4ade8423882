// Temporary stand-ins for multiplayer pieces still to come: the internet
// host browser (a mode that lists nothing and does nothing) and the way back
// from a network game to its lobby (there is none yet). The internet browser
// and the network start replace this file.
#pragma once

#include "multiplayer/browser/mp_screen.h"

class qzMPScreen_Live : public qzMPBrowserMode {
 public:
  using qzMPBrowserMode::qzMPBrowserMode;
  void Update(float) override {}
  void Refresh() override {}
  void ConnectTo(const qzWideString&, int32_t) override {}
  void Join(int32_t) override {}
  void Create() override {}
};

// Whether a network game went back to its lobby; false: none does yet.
bool ReturnToLobby();
