// A host's frames into a client lobby: the stream from the host, cut into
// recv chunks the input chooses, with frame times from its bytes. The lobby
// lists at most four players, each once, and keeps its selection inside the
// five contacts, whatever the host sends.
#include "fuzz/fuzz_lobby.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartLobbyFuzz("corvantis_lobby_client_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlayLobbyInput(data, size, false);
  return 0;
}
