// qzLobbyWebClient: the requests of the lobby web server's form scripts, the
// escaping of their data, and the chunked replies read a piece at a time.
#include "multiplayer/lobby/lobby_web_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/log/log_hub.h"
#include "sys/http.h"

namespace {

// Each request runs in the background under a handle from the HTTP client. Send records it in
// requests_, and Poll, which has to be called repeatedly, reads what has arrived, has Parse cut
// whole replies out of it, and hands them to OnReply and failed validations to OnValidationFailed.
// The callbacks run after the loop over requests_, because they may start, silence or drop
// requests or even delete the object. An ended request stays in the list, marked, until the next
// Send or Poll erases it, so loops over the list stay valid.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Half a second for the last requests of a closing client.
constexpr int kFinishMs = 500;
// A chunk-size line longer than this is not one.
constexpr size_t kSizeLineLimit = 64;

// Only ASCII letters change, whatever the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// Whether a header block says its body is text/html, whatever the order of
// the lines and the parameters after the media type.
bool IsHtml(const std::string& header) {
  // The search starts at the first line break, which skips the status line. The first content-type
  // line decides: "Content-Type: Text/HTML; charset=utf-8" is cut at the semicolon, trimmed and
  // lowered to "text/html".
  size_t at = header.find("\r\n");
  while (at != std::string::npos && at < header.size()) {
    const size_t start = at + 2;
    size_t end = header.find("\r\n", start);
    if (end == std::string::npos) end = header.size();
    const std::string line = header.substr(start, end - start);
    const size_t colon = line.find(':');
    if (colon != std::string::npos && Lower(Trim(line.substr(0, colon))) == "content-type") {
      std::string value = line.substr(colon + 1);
      value = value.substr(0, value.find(';'));
      return Lower(Trim(value)) == "text/html";
    }
    // The end of this line is the line break before the next one; at the end of the header it
    // equals the size and stops the loop.
    at = end;
  }
  return false;
}

}  // namespace

// Control bytes, bytes above 126 and the escape sign itself become a dollar sign and two hex
// digits: 10 becomes "$0A" and '$' becomes "$24". The limit counts escaped characters, and on
// failure out keeps its old content.
bool LobbyEncode(const uint8_t* data, size_t count, std::string& out) {
  std::string text;
  text.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = data[i];
    if (b < 32 || b > 126 || b == '$') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "$%02X", b);
      text += hex;
    } else {
      text += static_cast<char>(b);
    }
    if (text.size() > kLobbyEscapeLimit) return false;
  }
  out = std::move(text);
  return true;
}

// Undoes LobbyEncode, so "$41B" gives "AB". A dollar sign without two hex digits after it stands
// for itself. Here the limit counts decoded bytes, and out is written only on success.
bool LobbyDecode(const std::string& text, std::vector<uint8_t>& out) {
  std::vector<uint8_t> data;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    if (b == '$') {
      // "$Z" ends the data; whatever follows it is ignored.
      if (i + 1 < text.size() && text[i + 1] == 'Z') break;
      const int hi = i + 1 < text.size() ? HexValue(static_cast<uint8_t>(text[i + 1])) : -1;
      const int lo = i + 2 < text.size() ? HexValue(static_cast<uint8_t>(text[i + 2])) : -1;
      if (hi >= 0 && lo >= 0) {
        b = static_cast<uint8_t>(hi * 16 + lo);
        // The loop's own step passes the dollar sign, so only the two digits are skipped here.
        i += 2;
      }
    }
    if (data.size() == kLobbyEscapeLimit) return false;
    data.push_back(b);
  }
  out = std::move(data);
  return true;
}

qzLobbyWebClient::qzLobbyWebClient() = default;

qzLobbyWebClient::~qzLobbyWebClient() {
  *alive_ = false;
  // The time is shared by all requests: if the first takes 200 ms, the second may take 300, and
  // once 500 are spent the others get 0.
  const auto start = std::chrono::steady_clock::now();
  for (Request& r : requests_) {
    const int spent = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    sysHttpClient().Finish(r.handle, std::max(0, kFinishMs - spent));
  }
}

// An empty host means no server, and Send then starts nothing.
bool qzLobbyWebClient::SetServer(const qzWideString& host, int32_t port) {
  host_ = qzWideToNarrow(host);
  port_ = port;
  return !host_.empty();
}

bool qzLobbyWebClient::UseLobbyServer() {
  std::string host;
  int port = 80;
  if (!sysLobbyServer(&host, &port)) {
    ConsolePrintf(g_logHub, "%hs", kNoLobbyServerLine);
    // Forgetting an earlier server makes later requests do nothing rather than go to the old host.
    SetServer(qzWideString(), 0);
    return false;
  }
  return SetServer(WideFromNarrow(host.c_str()), port);
}

void qzLobbyWebClient::Post(const qzWideString& path, const qzWideString& body) {
  const std::string p = qzWideToNarrow(path);
  // The path decides which reply words count. A path not listed stays Other, for which Answers
  // accepts nothing, so OnReply never hears of it.
  Ask ask = Ask::Other;
  if (p == "/Game_CreateHost.php") ask = Ask::CreateHost;
  if (p == "/Game_GetHosts.php") ask = Ask::GetHosts;
  if (p == "/Game_ClientConnect.php") ask = Ask::ClientConnect;
  if (p == "/Game_ValidateClient.php") ask = Ask::ValidateClient;
  if (p == "/Game_UpdateHost.php") ask = Ask::UpdateHost;
  if (p == "/Game_DestroyHost.php") ask = Ask::DestroyHost;
  Send(ask, p, qzWideToNarrow(body), std::string());
}

void qzLobbyWebClient::PostEscaped(const qzWideString& path, const uint8_t* bytes, int32_t count) {
  std::string text;
  if (count < 0 || !LobbyEncode(bytes, static_cast<size_t>(count), text)) return;
  // The escaped text holds no zero byte, since 0 becomes "$00", so passing it as a C string cuts
  // nothing off.
  Post(path, WideFromNarrow(text.c_str()));
}

void qzLobbyWebClient::CreateHost() {
  Send(Ask::CreateHost, "/Game_CreateHost.php", "GameID=" + std::to_string(gameId) + "\r\n", std::string());
}

void qzLobbyWebClient::GetHosts() { Send(Ask::GetHosts, "/Game_GetHosts.php", "GameID=" + std::to_string(gameId), {}); }

void qzLobbyWebClient::ClientConnect(int32_t hostId) {
  Send(Ask::ClientConnect, "/Game_ClientConnect.php", "HostID=" + std::to_string(hostId) + "&GameID=0xb00b", {});
}

void qzLobbyWebClient::ValidateClient(const qzWideString& address, int32_t clientId) {
  // The old validation must be cancelled before the new one is sent, or the new one would be ended
  // too. A client ID of 0 names no client, so nothing is cancelled for it.
  if (clientId != 0) CancelValidation(clientId);
  const std::string a = qzWideToNarrow(address);
  // The address goes along twice: in the body for the server, and in the request so that Answers
  // can compare it with the reply.
  Send(Ask::ValidateClient, "/Game_ValidateClient.php", "IP=" + a, a, clientId);
}

void qzLobbyWebClient::CancelValidation(int32_t clientId) {
  for (Request& r : requests_)
    if (r.ask == Ask::ValidateClient && r.client == clientId && !r.ended) Silence(r.handle);
  // One that ended in the Poll now delivering is not reported either.
  cancelled_.push_back(clientId);
}

// Has an effect only from inside OnReply, as answering_ is 0 at other times. The rest of the same
// response is then not delivered.
void qzLobbyWebClient::EndAnsweredRequest() {
  if (answering_ != 0) Silence(answering_);
}

// Ending the request stops further reading; noting the handle also holds back replies that the
// current Poll has already parsed but not delivered.
void qzLobbyWebClient::Silence(int handle) {
  for (Request& r : requests_)
    if (r.handle == handle) End(r);
  silenced_.push_back(handle);
}

void qzLobbyWebClient::UpdateHost(const uint8_t* record, int32_t count) {
  std::string text;
  if (count < 0 || !LobbyEncode(record, static_cast<size_t>(count), text)) return;
  Send(Ask::UpdateHost, "/Game_UpdateHost.php", "Data=" + text, {});
}

void qzLobbyWebClient::DestroyHost() { Send(Ask::DestroyHost, "/Game_DestroyHost.php", std::string(), {}); }

void qzLobbyWebClient::Send(Ask ask, const std::string& path, const std::string& body, const std::string& address,
                            int32_t client) {
  if (host_.empty()) return;
  // A newer host list or host update makes the unfinished one worthless.
  if (ask == Ask::GetHosts || ask == Ask::UpdateHost)
    for (Request& r : requests_)
      if (r.ask == ask) End(r);
  // Erasing here is allowed because Send is not called while a loop over requests_ is running;
  // Poll delivers only after its own.
  requests_.erase(std::remove_if(requests_.begin(), requests_.end(), [](const Request& r) { return r.ended; }),
                  requests_.end());
  sysHttpRequest request;
  request.host = host_;
  request.port = port_;
  request.path = path;
  request.headers = {"Host: " + host_ + ":" + std::to_string(port_), "Content-Type: application/x-www-form-urlencoded",
                     "Content-Length: " + std::to_string(body.size())};
  request.body = body;
  request.connectTimeoutMs = connectTimeoutMs;
  request.totalTimeoutMs = totalTimeoutMs;
  request.maxResponseBytes = kLobbyResponseLimit;
  const int handle = sysHttpClient().Start(request);
  if (handle <= 0) {
    LogWarning(g_logHub, "qzLobbyWebClient: could not start %s on %s:%d", path, host_, port_);
    return;
  }
  Request r;
  r.handle = handle;
  r.ask = ask;
  r.address = address;
  r.client = client;
  requests_.push_back(std::move(r));
}

// Cancels the handle once and leaves the entry in place, since callers hold references into
// requests_.
void qzLobbyWebClient::End(Request& request) {
  if (request.ended) return;
  sysHttpClient().Cancel(request.handle);
  request.ended = true;
  request.buffer.clear();
}

// A reply counts only if its word belongs to the question asked. "VC_OK" must also repeat the
// address that was sent, so an answer about another address admits nobody; "VC_NOTOK" counts with
// any data.
bool qzLobbyWebClient::Answers(const Request& request, const std::string& word,
                               const std::vector<uint8_t>& data) const {
  switch (request.ask) {
    case Ask::CreateHost: return word == "CH_OK" || word == "CH_NOTOK";
    case Ask::GetHosts: return word == "GH_OK";
    case Ask::ClientConnect: return word == "CC_OK" || word == "CC_NOTOK";
    case Ask::ValidateClient:
      if (word == "VC_NOTOK") return true;
      return word == "VC_OK" && std::string(data.begin(), data.end()) == request.address;
    case Ask::UpdateHost: return word == "UH_OK";
    case Ask::DestroyHost: return word == "DH_OK";
    case Ask::Other: return false;
  }
  return false;
}

// Takes every complete piece from the buffer and leaves an unfinished one for the next call. True
// means more may come; false means the response is over, by its last chunk or because it is not in
// the expected form. Replies found before that are still delivered.
bool qzLobbyWebClient::Parse(Request& request, std::vector<Reply>& replies) {
  std::vector<uint8_t>& b = request.buffer;
  size_t at = 0;
  bool open = true;
  while (open) {
    if (!request.inBody) {
      const uint8_t kEnd[] = {'\r', '\n', '\r', '\n'};
      const auto end = std::search(b.begin() + static_cast<std::ptrdiff_t>(at), b.end(), kEnd, kEnd + 4);
      // The header is not complete yet, so it stays in the buffer.
      if (end == b.end()) break;
      const size_t headerEnd = static_cast<size_t>(end - b.begin()) + 4;
      if (!IsHtml(std::string(b.begin() + static_cast<std::ptrdiff_t>(at), end))) {
        open = false;
        break;
      }
      request.inBody = true;
      at = headerEnd;
      continue;
    }
    // The chunk's size line: hex digits, "0X" or "0x" in front allowed.
    size_t p = at;
    if (b.size() - p >= 2 && b[p] == '0' && (b[p + 1] == 'X' || b[p + 1] == 'x')) p += 2;
    uint64_t size = 0;
    size_t digits = 0;
    while (p < b.size() && HexValue(b[p]) >= 0) {
      size = size * 16 + static_cast<uint64_t>(HexValue(b[p]));
      // Anything past the response limit ends the response anyway.
      if (size > static_cast<uint64_t>(kLobbyResponseLimit)) return false;
      ++p;
      ++digits;
    }
    // Anything between the digits and the line break is skipped, so "1A;x" still means 26 bytes.
    size_t lineEnd = p;
    while (lineEnd + 1 < b.size() && !(b[lineEnd] == '\r' && b[lineEnd + 1] == '\n')) ++lineEnd;
    if (lineEnd + 1 >= b.size()) {
      // An unfinished line may wait for more bytes, unless it is already too long or starts with
      // something other than a hex digit. A lone "0x" at the end of the buffer still waits.
      if (b.size() - at > kSizeLineLimit || (p < b.size() && digits == 0)) open = false;
      break;
    }
    if (digits == 0 || lineEnd - at > kSizeLineLimit) {
      open = false;
      break;
    }
    if (size == 0) {
      request.inBody = false;
      open = false;
      break;
    }
    const size_t dataAt = lineEnd + 2;
    // The data and the line break behind it must both be here: a chunk of 5 bytes needs 7.
    if (b.size() - dataAt < size + 2) break;
    if (b[dataAt + size] != '\r' || b[dataAt + size + 1] != '\n') {
      open = false;
      break;
    }
    const auto first = b.begin() + static_cast<std::ptrdiff_t>(dataAt);
    const auto last = first + static_cast<std::ptrdiff_t>(size);
    const auto lt = std::find(first, last, '<');
    const auto gt = std::find(first, last, '>');
    // A chunk yields at most one reply, between its first '<' and its first '>'. "<GH_OK abc>"
    // gives the word "GH_OK" and the data "abc"; without a space the data is empty.
    if (lt != last && gt != last && lt < gt) {
      const std::string reply(lt + 1, gt);
      const size_t space = reply.find(' ');
      const std::string word = reply.substr(0, space);
      std::vector<uint8_t> data;
      const bool fits = space == std::string::npos || LobbyDecode(reply.substr(space + 1), data);
      if (fits && Answers(request, word, data)) {
        // Remembered for Poll, which reports a validation as failed if it ends without this.
        request.admitted = request.admitted || word == "VC_OK";
        replies.push_back({WideFromNarrow(word.c_str()), std::move(data), request.handle, request.client});
      }
    }
    at = dataAt + size + 2;
  }
  b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(at, b.size())));
  return open;
}

void qzLobbyWebClient::Poll() {
  // Both lists cover only the time since the last Poll began, callbacks included.
  silenced_.clear();
  cancelled_.clear();
  if (requests_.empty()) return;
  sysHttp& http = sysHttpClient();
  http.Perform();
  std::vector<Reply> replies;
  std::vector<Reply> refused;
  // A validation that ends here without its "VC_OK" failed.
  const auto end = [&refused, this](Request& r) {
    // A "VC_NOTOK" is therefore reported twice: to OnReply as a word, then to OnValidationFailed.
    // The address travels in the reply's data field.
    if (r.ask == Ask::ValidateClient && !r.admitted)
      refused.push_back({qzWideString(), std::vector<uint8_t>(r.address.begin(), r.address.end()), r.handle, r.client});
    End(r);
  };
  for (Request& r : requests_) {
    if (r.ended) continue;
    const size_t before = r.buffer.size();
    const sysHttpState state = http.Read(r.handle, r.buffer);
    // Counted apart from the buffer, which Parse keeps shortening, so the limit holds for the
    // whole response.
    r.received += static_cast<int64_t>(r.buffer.size() - before);
    if (r.received > kLobbyResponseLimit) {
      LogWarning(g_logHub, "qzLobbyWebClient: a reply from %s passed %d bytes; ended", host_, kLobbyResponseLimit);
      end(r);
      continue;
    }
    if (!Parse(r, replies)) {
      end(r);
      continue;
    }
    // A finished request gets here only after its last bytes were parsed, so ending it loses no
    // reply.
    if (state == sysHttpState::Running) continue;
    // Logged once per host, not for each request that times out.
    if (state == sysHttpState::TimedOut && timedOutServer_ != host_) {
      timedOutServer_ = host_;
      LogWarning(g_logHub, "qzLobbyWebClient: the lobby server %s:%d did not answer in time", host_, port_);
    }
    end(r);
  }
  requests_.erase(std::remove_if(requests_.begin(), requests_.end(), [](const Request& r) { return r.ended; }),
                  requests_.end());
  // A callback may delete this object. The copy keeps the flag readable afterwards, and no member
  // may be touched once it is false.
  const std::shared_ptr<bool> alive = alive_;
  dropped_ = false;
  const auto silenced = [this](const Reply& r) {
    return std::find(silenced_.begin(), silenced_.end(), r.handle) != silenced_.end();
  };
  for (const Reply& reply : replies) {
    if (silenced(reply)) continue;
    answering_ = reply.handle;
    answeredClient_ = reply.client;
    OnReply(reply.word, reply.data);
    if (!*alive) return;
    answering_ = 0;
    answeredClient_ = 0;
    // DropRequests was called in the callback, so the remaining replies and failures are discarded
    // too.
    if (dropped_) return;
  }
  for (const Reply& failure : refused) {
    // The check by client covers a request that had already ended: if OnReply starts a new
    // validation for client 7, the old one's failure must not be held against it.
    if (silenced(failure) || std::find(cancelled_.begin(), cancelled_.end(), failure.client) != cancelled_.end())
      continue;
    OnValidationFailed(failure.client, std::string(failure.data.begin(), failure.data.end()));
    if (!*alive || dropped_) return;
  }
}

// Ends every request without reporting it. The entries stay until the next Send or Poll, and the
// flag stops a delivery in progress.
void qzLobbyWebClient::DropRequests() {
  for (Request& r : requests_) End(r);
  dropped_ = true;
}

void qzLobbyWebClient::OnReply(const qzWideString&, const std::vector<uint8_t>&) {}

void qzLobbyWebClient::OnValidationFailed(int32_t, const std::string&) {}
