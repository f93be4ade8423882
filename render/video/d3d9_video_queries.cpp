// Occlusion queries: handles get device queries from a free list or new ones,
// issue them around the draws they measure, and hear the result when the
// video polls them after each present. A reset gives active handles new
// device queries and drops the free ones.
#include <algorithm>

#include "render/video/d3d9_video.h"
#include "render/video/occlusion_query.h"

qzOcclusionQuery::~qzOcclusionQuery() {
  if (video) video->ReleaseQuery(this);
}

void qzOcclusionQuery::Begin() {
  if (video) video->BeginQuery(this);
}

void qzOcclusionQuery::End() {
  if (video) video->EndQuery(this);
}

void D3D9Video::AcquireQuery(qzOcclusionQuery* query) {
  if (!query) return;
  if (query->video) query->video->ReleaseQuery(query);
  query->video = this;
  if (!freeQueries_.empty()) {
    query->deviceQuery = std::move(freeQueries_.back());
    freeQueries_.pop_back();
  } else if (!device_ || !sysSucceeded(device_->CreateQuery(sysQueryOcclusion, &query->deviceQuery))) {
    query->deviceQuery.reset();
    return;
  }
  activeQueries_.push_back(query);
}

void D3D9Video::ReleaseQuery(qzOcclusionQuery* query) {
  if (!query) return;
  if (query->deviceQuery) freeQueries_.push_back(std::move(query->deviceQuery));
  query->video = nullptr;
  query->pending = 0;
  query->awaitingQuery = false;
  activeQueries_.erase(std::remove(activeQueries_.begin(), activeQueries_.end(), query), activeQueries_.end());
}

void D3D9Video::BeginQuery(qzOcclusionQuery* query) {
  if (query && query->deviceQuery) query->deviceQuery->Issue(sysIssueBegin);
}

void D3D9Video::EndQuery(qzOcclusionQuery* query) {
  if (!query || !query->deviceQuery) return;
  query->pending = 1;
  query->deviceQuery->Issue(sysIssueEnd);
}

void D3D9Video::PollQueries(bool flush) {
  // A handler may release its own handle (or another): walk a copy and skip
  // handles that have left meanwhile.
  const std::vector<qzOcclusionQuery*> handles = activeQueries_;
  for (qzOcclusionQuery* query : handles) {
    if (std::find(activeQueries_.begin(), activeQueries_.end(), query) == activeQueries_.end()) continue;
    query->countdown = std::max(query->countdown - 1, 0);
    if (!query->pending || !query->deviceQuery) continue;
    uint32_t pixels = 0;
    if (query->deviceQuery->GetData(&pixels, flush ? sysGetDataFlush : 0u) == sysOk) {
      query->pending = 0;
      query->OnResult(pixels == 0);
    }
  }
}

void D3D9Video::ReleaseDeviceQueries() {
  for (qzOcclusionQuery* query : activeQueries_) {
    query->awaitingQuery = query->deviceQuery != nullptr;
    query->deviceQuery.reset();
    query->pending = 0;
  }
  freeQueries_.clear();
}

void D3D9Video::RecreateDeviceQueries() {
  for (qzOcclusionQuery* query : activeQueries_) {
    if (!query->awaitingQuery) continue;
    query->awaitingQuery = false;
    if (!device_ || !sysSucceeded(device_->CreateQuery(sysQueryOcclusion, &query->deviceQuery))) {
      query->deviceQuery.reset();
    }
  }
}
