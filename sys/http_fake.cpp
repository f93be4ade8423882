/*
 * Plays back scripted transfers: Feed queues pieces and End sets the final state, then Read gives
 * out one piece per call and that state once the queue is empty. Cancel and Finish only mark the
 * entry, so a test can still look at its request.
 */
#include "sys/http_fake.h"

int sysFakeHttp::Start(const sysHttpRequest& request) {
  if (refuse) return 0;
  const int handle = next_++;
  transfers[handle].request = request;
  return handle;
}

sysHttpState sysFakeHttp::Read(int handle, std::vector<uint8_t>& out) {
  auto it = transfers.find(handle);
  if (it == transfers.end() || it->second.cancelled) return sysHttpState::Failed;
  Transfer& t = it->second;
  ++t.reads;
  if (!t.pieces.empty()) {
    out.insert(out.end(), t.pieces.front().begin(), t.pieces.front().end());
    t.pieces.pop_front();
    // Running even with the last piece: one piece and Done read as Running, then Done.
    return sysHttpState::Running;
  }
  return t.end;
}

void sysFakeHttp::Cancel(int handle) {
  auto it = transfers.find(handle);
  if (it != transfers.end()) it->second.cancelled = true;
}

void sysFakeHttp::Finish(int handle, int ms) {
  auto it = transfers.find(handle);
  if (it == transfers.end()) return;
  it->second.finishMs = ms;
  it->second.cancelled = true;
}

std::string sysFakeHttp::Wire(const sysHttpRequest& request) {
  std::string text = "POST " + request.path + " HTTP/1.1\r\n";
  for (const std::string& line : request.headers) text += line + "\r\n";
  return text + "\r\n" + request.body;
}

void sysFakeHttp::Feed(int handle, const std::vector<uint8_t>& piece) { transfers[handle].pieces.push_back(piece); }

void sysFakeHttp::End(int handle, sysHttpState state) { transfers[handle].end = state; }

int sysFakeHttp::Open() const {
  int n = 0;
  // An ended transfer still counts while pieces wait to be read.
  for (const auto& [handle, t] : transfers)
    if (!t.cancelled && (t.end == sysHttpState::Running || !t.pieces.empty())) ++n;
  return n;
}
