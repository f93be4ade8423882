// sysHttp on libcurl's multi interface. Every request is an easy handle of
// its own on a fresh connection (no reuse), straight to the server: proxy
// variables are ignored, only plain HTTP is allowed and redirects are not
// followed. Transfer decoding is off, so the chunked body arrives as sent.
#include <curl/curl.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

#include "sys/http.h"

namespace {

#define QZ_CURL_TEXT(x) #x
// clang-format off
#define QZ_CURL_CALLS(X) \
  X(curl_easy_cleanup) \
  X(curl_easy_getinfo) \
  X(curl_easy_init) \
  X(curl_easy_setopt) \
  X(curl_global_cleanup) \
  X(curl_global_init) \
  X(curl_multi_add_handle) \
  X(curl_multi_cleanup) \
  X(curl_multi_info_read) \
  X(curl_multi_init) \
  X(curl_multi_perform) \
  X(curl_multi_poll) \
  X(curl_multi_remove_handle) \
  X(curl_slist_append) \
  X(curl_slist_free_all)
// clang-format on

// libcurl and the libraries behind it (TLS, Kerberos, LDAP...) are opened
// when the first request starts, not at the program's start: a game that
// never goes online does not pay for loading them.
struct CurlCalls {
#define QZ_POINTER(name) decltype(&::name) name = nullptr;
  QZ_CURL_CALLS(QZ_POINTER)
#undef QZ_POINTER
  bool loaded = false;

  CurlCalls() {
    // The name libcurl has had since version 7.16: its interface has not
    // broken since.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    bool all = true;
#define QZ_RESOLVE(name)                                                          \
  name = reinterpret_cast<decltype(&::name)>(dlsym(library, QZ_CURL_TEXT(name))); \
  all = all && name != nullptr;
    QZ_CURL_CALLS(QZ_RESOLVE)
#undef QZ_RESOLVE
    loaded = all;
  }
};

const CurlCalls& Curl() {
  static const CurlCalls calls;
  return calls;
}

struct Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::vector<uint8_t> bytes;  // arrived, not read yet
  int64_t total = 0;
  int64_t max = 0;
  bool overflow = false;
  sysHttpState state = sysHttpState::Running;
};

size_t Store(char* data, size_t size, size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Past the limit the transfer ends rather than holding a flood in memory.
  if (t->total + static_cast<int64_t>(n) > t->max) {
    t->overflow = true;
    return 0;
  }
  t->total += static_cast<int64_t>(n);
  t->bytes.insert(t->bytes.end(), data, data + n);
  return n;
}

class CurlHttp : public sysHttp {
 public:
  CurlHttp() {
    // Without libcurl every request fails at its start.
    if (!Curl().loaded) return;
    Curl().curl_global_init(CURL_GLOBAL_DEFAULT);
    std::atexit([] { Curl().curl_global_cleanup(); });
    multi_ = Curl().curl_multi_init();
  }
  // Lives until exit: the atexit cleanup runs after the transfers are gone.
  ~CurlHttp() override {
    for (auto& [handle, t] : transfers_) Release(*t);
    transfers_.clear();
    if (multi_) Curl().curl_multi_cleanup(multi_);
  }

  int Start(const sysHttpRequest& request) override {
    if (!multi_) return 0;
    auto t = std::make_unique<Transfer>();
    t->max = request.maxResponseBytes;
    CURL* e = Curl().curl_easy_init();
    if (!e) return 0;
    t->easy = e;
    const std::string url = "http://" + request.host + ":" + std::to_string(request.port) + request.path;
    Curl().curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    Curl().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
    Curl().curl_easy_setopt(e, CURLOPT_PROXY, "");
    Curl().curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    Curl().curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    Curl().curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    Curl().curl_easy_setopt(e, CURLOPT_HTTP_TRANSFER_DECODING, 0L);
    Curl().curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    Curl().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    Curl().curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    Curl().curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeoutMs));
    Curl().curl_easy_setopt(e, CURLOPT_POST, 1L);
    Curl().curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    Curl().curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    for (const std::string& line : request.headers) t->headers = Curl().curl_slist_append(t->headers, line.c_str());
    // Empty values remove curl's own lines.
    t->headers = Curl().curl_slist_append(t->headers, "Accept:");
    t->headers = Curl().curl_slist_append(t->headers, "Expect:");
    Curl().curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    Curl().curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, Store);
    Curl().curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    Curl().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Store);
    Curl().curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    if (Curl().curl_multi_add_handle(multi_, e) != CURLM_OK) {
      Release(*t);
      return 0;
    }
    const int handle = next_++;
    transfers_[handle] = std::move(t);
    return handle;
  }

  void Perform() override {
    if (!multi_ || transfers_.empty()) return;
    int running = 0;
    Curl().curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* m = Curl().curl_multi_info_read(multi_, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      for (auto& [handle, t] : transfers_) {
        if (t->easy != m->easy_handle) continue;
        const CURLcode code = m->data.result;
        t->state = code == CURLE_OK                   ? sysHttpState::Done
                   : code == CURLE_OPERATION_TIMEDOUT ? sysHttpState::TimedOut
                                                      : sysHttpState::Failed;
        if (t->overflow) t->state = sysHttpState::Failed;
      }
    }
  }

  sysHttpState Read(int handle, std::vector<uint8_t>& out) override {
    auto it = transfers_.find(handle);
    if (it == transfers_.end()) return sysHttpState::Failed;
    Transfer& t = *it->second;
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    t.bytes.clear();
    return t.state;
  }

  void Cancel(int handle) override {
    auto it = transfers_.find(handle);
    if (it == transfers_.end()) return;
    Release(*it->second);
    transfers_.erase(it);
  }

  void Finish(int handle, int ms) override {
    auto it = transfers_.find(handle);
    if (it == transfers_.end()) return;
    Transfer& t = *it->second;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (t.state == sysHttpState::Running) {
      long sent = 0;
      Curl().curl_easy_getinfo(t.easy, CURLINFO_REQUEST_SIZE, &sent);
      if (sent > 0) break;
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) break;
      const int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
      Curl().curl_multi_poll(multi_, nullptr, 0, wait < 10 ? wait : 10, nullptr);
      Perform();
    }
    Cancel(handle);
  }

 private:
  void Release(Transfer& t) {
    if (t.easy) {
      Curl().curl_multi_remove_handle(multi_, t.easy);
      Curl().curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    Curl().curl_slist_free_all(t.headers);
    t.headers = nullptr;
  }

  CURLM* multi_ = nullptr;
  std::map<int, std::unique_ptr<Transfer>> transfers_;
  int next_ = 1;
};

sysHttp* g_http = nullptr;

sysHttp& CurlInstance() {
  // Made on first use, so a game that never goes online never starts curl.
  static CurlHttp* instance = new CurlHttp();
  return *instance;
}

}  // namespace

sysHttp& sysHttpClient() { return g_http ? *g_http : CurlInstance(); }

void sysSetHttp(sysHttp* http) { g_http = http; }

bool sysLobbyServer(std::string* host, int* port) {
  const char* setting = std::getenv("CORVANTIS_LOBBY_SERVER");
  if (!setting || !*setting) return false;
  const std::string text = setting;
  const size_t colon = text.find(':');
  std::string name = text.substr(0, colon);
  int value = 80;
  if (colon != std::string::npos) {
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5) return false;
    value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
  }
  if (name.empty()) return false;
  // A name goes into the URL: only what a host name or address may hold.
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
      return false;
  *host = name;
  *port = value;
  return true;
}
