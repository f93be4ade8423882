/*
 * Plays the socket interface from memory. A call on a handle first passes Usable, which finds the
 * handle's record or notes a bad handle; the record's script then decides what the call gives, and
 * Fail or Refuse sets the error. Feed, FeedDatagram and QueueConnection fill the queues that Recv,
 * RecvFrom and Accept drain from the front. Records stay in sockets_ after Close, so a test can
 * still read what was sent.
 */
#include "sys/net_fake_sockets.h"

#include <algorithm>
#include <cstring>

int sysFakeSockets::Fail(sysNetError error) {
  lastError_ = error;
  return -1;
}

bool sysFakeSockets::Refuse(sysNetError error) {
  lastError_ = error;
  return false;
}

// Leaves lastError_ at None for a usable handle, so a caller sets its own error after this call,
// not before. The pointer leads into a std::map and stays valid while other sockets are added.
sysFakeSockets::Socket* sysFakeSockets::Usable(int socket) {
  auto it = sockets_.find(socket);
  if (it == sockets_.end() || !it->second.open) {
    ++badHandleCalls;
    lastError_ = sysNetError::Failed;
    return nullptr;
  }
  lastError_ = sysNetError::None;
  return &it->second;
}

int sysFakeSockets::Open(sysSocketKind kind) {
  // A scripted failure uses up no handle: after one, the first socket made is still 100.
  if (failOpen) return Fail(sysNetError::Failed);
  const int handle = nextHandle_++;
  sockets_[handle].kind = kind;
  opened_.push_back(handle);
  lastError_ = sysNetError::None;
  return handle;
}

bool sysFakeSockets::SetNonBlocking(int socket) {
  Socket* s = Usable(socket);
  // The single = sets the flag and yields true, so the result is false just when Usable gave null.
  return s && (s->nonBlocking = true);
}

bool sysFakeSockets::SetNoDelay(int socket) {
  Socket* s = Usable(socket);
  return s && (s->noDelay = true);
}

bool sysFakeSockets::SetBroadcast(int socket) {
  Socket* s = Usable(socket);
  return s && (s->broadcast = true);
}

bool sysFakeSockets::SetReuseAddress(int socket) {
  Socket* s = Usable(socket);
  return s && (s->reuseAddress = true);
}

bool sysFakeSockets::Bind(int socket, sysIPv4 address, int port) {
  Socket* s = Usable(socket);
  if (!s) return false;
  if (failBind) return Refuse(sysNetError::Failed);
  s->boundAddress = address;
  s->boundPort = port;
  return true;
}

bool sysFakeSockets::Listen(int socket) {
  Socket* s = Usable(socket);
  return s && (s->listening = true);
}

int sysFakeSockets::Accept(int socket, sysIPv4* peer) {
  Socket* s = Usable(socket);
  if (!s) return -1;
  if (!s->listening || s->waiting.empty()) return Fail(sysNetError::WouldBlock);
  const int accepted = s->waiting.front();
  s->waiting.pop_front();
  if (peer) *peer = sockets_[accepted].peer;
  return accepted;
}

bool sysFakeSockets::Connect(int socket, sysIPv4 address, int port, int timeoutMs) {
  Socket* s = Usable(socket);
  if (!s) return false;
  // Noted before the refusal, so a test can check the bound of a refused connect too.
  connectTimeoutMs = timeoutMs;
  if (refuseConnect) return Refuse(sysNetError::Refused);
  s->peer = address;
  s->peerPort = port;
  s->connected = true;
  return true;
}

int sysFakeSockets::Send(int socket, const void* data, int size) {
  Socket* s = Usable(socket);
  if (!s) return -1;
  ++s->sendCalls;
  if (s->sendFailure != sysNetError::None) return Fail(s->sendFailure);
  int64_t take = size;
  // With size 10, a step of 4 and room 3, this call takes 3 and room drops to 0, so the next send
  // with bytes would block. The step is used up even when room is the tighter limit.
  if (!s->sendSteps.empty()) {
    const int step = s->sendSteps.front();
    s->sendSteps.pop_front();
    if (step < 0) return Fail(sysNetError::WouldBlock);
    take = std::min<int64_t>(take, step);
  }
  if (s->room >= 0) take = std::min(take, s->room);
  if (take == 0 && size > 0) return Fail(sysNetError::WouldBlock);
  const auto* bytes = static_cast<const uint8_t*>(data);
  s->sent.insert(s->sent.end(), bytes, bytes + take);
  if (s->room >= 0) s->room -= take;
  return static_cast<int>(take);
}

int sysFakeSockets::Recv(int socket, void* data, int size) {
  Socket* s = Usable(socket);
  if (!s) return -1;
  ++s->recvCalls;
  auto* out = static_cast<uint8_t*>(data);
  if (!s->incoming.empty()) {
    std::vector<uint8_t>& chunk = s->incoming.front();
    // A 10-byte chunk read with size 4 gives 4, 4 and 2 bytes; two chunks are never joined in one
    // read. A negative size counts as 0 instead of turning into a huge size_t.
    const int n = static_cast<int>(std::min<size_t>(chunk.size(), static_cast<size_t>(std::max(size, 0))));
    std::memcpy(out, chunk.data(), static_cast<size_t>(n));
    chunk.erase(chunk.begin(), chunk.begin() + n);
    if (chunk.empty()) s->incoming.pop_front();
    s->bytesRead += n;
    return n;
  }
  // endlessAt carries over between calls: a 3-byte pattern first read with size 4 ends at index 1,
  // where the next read goes on.
  if (!s->endless.empty() && size > 0) {
    for (int i = 0; i < size; ++i) {
      out[i] = s->endless[s->endlessAt];
      s->endlessAt = (s->endlessAt + 1) % s->endless.size();
    }
    s->bytesRead += size;
    return size;
  }
  if (s->peerClosed) return 0;
  return Fail(s->readFailure);
}

int sysFakeSockets::SendTo(int socket, const void* data, int size, sysIPv4 address, int port) {
  Socket* s = Usable(socket);
  if (!s) return -1;
  // Datagrams go whole: sendSteps and room do not apply here.
  if (s->sendFailure != sysNetError::None) return Fail(s->sendFailure);
  const auto* bytes = static_cast<const uint8_t*>(data);
  s->sentDatagrams.push_back(Datagram{std::vector<uint8_t>(bytes, bytes + size), address, port});
  return size;
}

int sysFakeSockets::RecvFrom(int socket, void* data, int size, sysIPv4* from) {
  Socket* s = Usable(socket);
  if (!s) return -1;
  if (s->datagrams.empty()) return Fail(s->readFailure);
  Datagram d = std::move(s->datagrams.front());
  s->datagrams.pop_front();
  // As with a real datagram socket, what does not fit is lost.
  const int n = static_cast<int>(std::min<size_t>(d.bytes.size(), static_cast<size_t>(std::max(size, 0))));
  // An empty datagram is a datagram too; its vector may hold no buffer at all.
  if (n > 0) std::memcpy(data, d.bytes.data(), static_cast<size_t>(n));
  if (from) *from = d.address;
  return n;
}

bool sysFakeSockets::Shutdown(int socket, sysShutdownHow how) {
  Socket* s = Usable(socket);
  if (!s) return false;
  if (s->kind == sysSocketKind::Datagram) return Refuse(sysNetError::Failed);
  s->shutdowns.push_back(how);
  return true;
}

bool sysFakeSockets::Close(int socket) {
  Socket* s = Usable(socket);
  if (!s) return false;
  s->open = false;
  return true;
}

bool sysFakeSockets::Resolve(const std::string& name, sysIPv4* address) {
  auto it = names.find(name);
  if (it == names.end()) return Refuse(sysNetError::Failed);
  *address = it->second;
  lastError_ = sysNetError::None;
  return true;
}

// The socket exists before Accept hands it out, so a test can Feed it first. It is not added to
// opened_, so LastOpened passes over it, while OpenCount counts it at once.
int sysFakeSockets::QueueConnection(int listener, sysIPv4 peer) {
  const int handle = nextHandle_++;
  Socket& s = sockets_[handle];
  s.kind = sysSocketKind::Stream;
  s.nonBlocking = true;
  s.connected = true;
  s.peer = peer;
  Get(listener).waiting.push_back(handle);
  return handle;
}

void sysFakeSockets::Feed(int socket, const std::vector<uint8_t>& chunk) { Get(socket).incoming.push_back(chunk); }

void sysFakeSockets::FeedDatagram(int socket, const std::vector<uint8_t>& bytes, sysIPv4 from) {
  Get(socket).datagrams.push_back(Datagram{bytes, from, 0});
}

// An unknown handle gets a fresh open record here, since operator[] inserts; Find looks without
// inserting.
sysFakeSockets::Socket& sysFakeSockets::Get(int socket) { return sockets_[socket]; }

sysFakeSockets::Socket* sysFakeSockets::Find(int socket) {
  auto it = sockets_.find(socket);
  return it == sockets_.end() ? nullptr : &it->second;
}

int sysFakeSockets::LastOpened(sysSocketKind kind) const {
  // Closed sockets count too; at() finds each handle because records are never erased.
  for (auto it = opened_.rbegin(); it != opened_.rend(); ++it)
    if (sockets_.at(*it).kind == kind) return *it;
  return -1;
}

int sysFakeSockets::OpenCount() const {
  int n = 0;
  for (const auto& entry : sockets_) n += entry.second.open ? 1 : 0;
  return n;
}
