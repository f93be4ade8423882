// HTTP/1.1 form posts for the lobby web client: libcurl's multi interface
// behind one interface, so a frame never waits on the network, and a
// scripted fake (sysFakeHttp, http_fake.h) that tests install with
// sysSetHttp. A transfer hands its response back raw: the status line and
// header lines as they came, then the body still in its chunked transfer
// coding, for the caller's own parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sysHttpRequest {
  std::string host;  // what the connection goes to; never a proxy
  int port = 80;
  std::string path;
  // Header lines without their CRLF, in the order sent. No other header is
  // added (no Accept, no Expect).
  std::vector<std::string> headers;
  std::string body;  // narrow bytes, sent as they are
  // Limits: the connect (name lookup included), the whole transfer, and the
  // response bytes kept; beyond the last one the transfer ends.
  int connectTimeoutMs = 5000;
  int totalTimeoutMs = 15000;
  int64_t maxResponseBytes = 1 << 20;
};

enum class sysHttpState { Running, Done, TimedOut, Failed };

class sysHttp {
 public:
  virtual ~sysHttp() = default;
  // Starts a request on a fresh connection; its handle (above 0), or 0 when
  // it could not be started.
  virtual int Start(const sysHttpRequest& request) = 0;
  // Moves every transfer on as far as it goes without waiting; once a frame.
  virtual void Perform() = 0;
  // Appends the response bytes that arrived since the last call and gives
  // the transfer's state. An unknown handle reads as Failed.
  virtual sysHttpState Read(int handle, std::vector<uint8_t>& out) = 0;
  // Ends the transfer and forgets the handle.
  virtual void Cancel(int handle) = 0;
  // Gives the transfer at most `ms` milliseconds to get its request out (not
  // to be answered), then ends it: the last requests of a closing lobby.
  virtual void Finish(int handle, int ms) = 0;
};

// The HTTP every lobby client uses: libcurl unless a test installed its own.
sysHttp& sysHttpClient();
// Installs another for the whole process; null puts libcurl's back.
void sysSetHttp(sysHttp* http);

// The lobby web server the user chose: CORVANTIS_LOBBY_SERVER as "host" or
// "host:port" (port 80 unless given). False when it is unset or unreadable;
// there is no default server.
bool sysLobbyServer(std::string* host, int* port);
