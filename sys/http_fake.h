// Scripted HTTP for tests, fuzz targets and benchmarks: no network. Every
// request started is kept; a test queues the response bytes of a transfer in
// the pieces one Read hands out each, then ends it (done, timed out or
// failed).
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "sys/http.h"

class sysFakeHttp : public sysHttp {
 public:
  struct Transfer {
    sysHttpRequest request;
    std::deque<std::vector<uint8_t>> pieces;
    sysHttpState end = sysHttpState::Running;  // once the pieces are out
    bool cancelled = false;
    int finishMs = -1;  // what Finish granted, -1 when not called
    int reads = 0;
  };

  int Start(const sysHttpRequest& request) override;
  void Perform() override { ++performs; }
  sysHttpState Read(int handle, std::vector<uint8_t>& out) override;
  void Cancel(int handle) override;
  void Finish(int handle, int ms) override;

  // The request as it goes on the wire: request line, headers, blank line,
  // body.
  static std::string Wire(const sysHttpRequest& request);

  void Feed(int handle, const std::vector<uint8_t>& piece);
  void Feed(int handle, const std::string& piece) { Feed(handle, std::vector<uint8_t>(piece.begin(), piece.end())); }
  void End(int handle, sysHttpState state = sysHttpState::Done);
  // The transfer of a handle (every one ever started), and the last one.
  Transfer& Get(int handle) { return transfers[handle]; }
  int Last() const { return transfers.empty() ? 0 : transfers.rbegin()->first; }
  // Transfers still running (neither cancelled nor read to their end).
  int Open() const;

  bool refuse = false;  // Start fails
  int performs = 0;
  std::map<int, Transfer> transfers;

 private:
  int next_ = 1;
};
