// A client's frames into a host lobby: the stream of one connected player,
// cut into recv chunks the input chooses, with frame times from its bytes,
// beside the host machine's own client. The lobby keeps one row per player
// and its list in step, whatever the player sends.
#include "fuzz/fuzz_lobby.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartLobbyFuzz("corvantis_lobby_host_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlayLobbyInput(data, size, true);
  return 0;
}
