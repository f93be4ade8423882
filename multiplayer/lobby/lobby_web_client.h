// qzLobbyWebClient: the game's client for the lobby web server, which keeps
// the list of internet games. It posts form requests, reads each chunked
// reply as it arrives during its per-frame Poll, and hands every reply's
// word and data to OnReply. Each request has a transfer of its own, and a
// word counts only as the answer to the request that asked for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/wide_string.h"

// What the game says in the console while no lobby server is set, and the
// internet browser in two lines on the screen.
constexpr char kNoLobbyServerLine[] = "No lobby server set (CORVANTIS_LOBBY_SERVER): internet games stay offline";
constexpr const char* kNoLobbyServerLines[2] = {"No lobby server set: internet games stay offline.",
                                                "Set CORVANTIS_LOBBY_SERVER to the server's host[:port]."};

// Encoded texts and decoded data live in buffers of this size.
constexpr size_t kLobbyEscapeLimit = 1024;
// A response (header and body) past this size ends its transfer.
constexpr int64_t kLobbyResponseLimit = 1 << 20;

// Bytes below 32, above 126 and '$' become "$%02X". False, out untouched,
// when the text would pass the limit.
bool LobbyEncode(const uint8_t* data, size_t count, std::string& out);
// "$" and two hex digits (either case) give that byte, "$Z" ends the data,
// and every other byte stands for itself. False when the data would pass
// the limit.
bool LobbyDecode(const std::string& text, std::vector<uint8_t>& out);

class qzLobbyWebClient {
 public:
  // What a request asked, so that only its own words answer it.
  enum class Ask { CreateHost, GetHosts, ClientConnect, ValidateClient, UpdateHost, DestroyHost, Other };

  qzLobbyWebClient();
  // Gives the requests still going out at most half a second, then ends
  // them; no reply is awaited.
  virtual ~qzLobbyWebClient();
  qzLobbyWebClient(const qzLobbyWebClient&) = delete;
  qzLobbyWebClient& operator=(const qzLobbyWebClient&) = delete;

  // Stores the server; no connection is opened until a request. True once
  // a server is set.
  bool SetServer(const qzWideString& host, int32_t port);
  // The server from the user's setting; without one, a console line says
  // that nothing goes online, and false.
  bool UseLobbyServer();
  void Post(const qzWideString& path, const qzWideString& body);
  void PostEscaped(const qzWideString& path, const uint8_t* bytes, int32_t count);
  void CreateHost();
  void GetHosts();
  void ClientConnect(int32_t hostId);
  // Asks whether the address may join, for the waiting client with that ID
  // (0: none named). The answer is the one client's alone: a newer request
  // for the same client ends an unfinished one, so at most one is out for
  // each.
  void ValidateClient(const qzWideString& address, int32_t clientId = 0);
  // Ends the validation asked for the client, if one is out: its answer is
  // never delivered, in this Poll or later, and its connection closes.
  void CancelValidation(int32_t clientId);
  // The host record, as the host entry's update.
  void UpdateHost(const uint8_t* record, int32_t count);
  void DestroyHost();
  // Once a frame: reads what has arrived and calls OnReply for each reply.
  void Poll();
  // Ends every request still running: no reply of theirs is delivered, in
  // this Poll or later.
  void DropRequests();
  // Called from OnReply: the request that reply answers has been answered.
  // Nothing more of its response is delivered, in this Poll or later, and
  // its transfer ends.
  void EndAnsweredRequest();
  // While OnReply handles the answer to a validation: the client ID it was
  // asked for (0 otherwise).
  int32_t AnsweredClient() const { return answeredClient_; }
  virtual void OnReply(const qzWideString& word, const std::vector<uint8_t>& data);
  // A validation that ended without letting its address in: refused
  // ("VC_NOTOK"), or over with no "VC_OK" for it (no answer in time, a
  // failed or unreadable response). Called after the Poll's replies, with
  // the client ID and address it was asked for; never for one cancelled.
  virtual void OnValidationFailed(int32_t clientId, const std::string& address);

  bool HasServer() const { return !host_.empty(); }
  // Requests whose transfers still run.
  size_t Pending() const { return requests_.size(); }

  int32_t gameId = 0;
  // The transfers' limits; tests shorten them.
  int connectTimeoutMs = 5000;
  int totalTimeoutMs = 15000;

 private:
  struct Request {
    int handle = 0;
    Ask ask = Ask::Other;
    std::string address;  // what ValidateClient asked about
    int32_t client = 0;   // and for whom
    std::vector<uint8_t> buffer;
    int64_t received = 0;
    bool inBody = false;
    bool ended = false;
    bool admitted = false;  // a "VC_OK" for its address came
  };
  struct Reply {
    qzWideString word;
    std::vector<uint8_t> data;
    int handle = 0;      // the request it answers
    int32_t client = 0;  // that request's client, for a validation
  };

  void Send(Ask ask, const std::string& path, const std::string& body, const std::string& address, int32_t client = 0);
  // Ends the request and keeps the replies of this Poll it still holds from
  // being delivered.
  void Silence(int handle);
  // Works through the held bytes; false when the response is over or bad.
  bool Parse(Request& request, std::vector<Reply>& replies);
  bool Answers(const Request& request, const std::string& word, const std::vector<uint8_t>& data) const;
  void End(Request& request);

  std::string host_;
  int32_t port_ = 0;
  std::vector<Request> requests_;
  std::string timedOutServer_;  // the server a timeout was logged for
  // Set by DropRequests: the replies a Poll still holds are not delivered.
  bool dropped_ = false;
  // The requests whose replies this Poll no longer delivers, and the reply
  // OnReply is handling.
  std::vector<int> silenced_;
  std::vector<int32_t> cancelled_;  // validations cancelled during this Poll
  int answering_ = 0;
  int32_t answeredClient_ = 0;
  // Cleared by the destructor: OnReply may delete the client mid-Poll.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
