/*
 * Drives occlusion queries through a video on the recording device, where the test itself sets a
 * query's pixel count and readiness. A Probe is the handle: AcquireQuery gives it a device query,
 * End leaves a result pending, and Present or PollQueries delivers it through OnResult once it is
 * ready. The tests then follow handles through release, device reset, failed query creation and
 * destruction of the video.
 */
#include "render/video/occlusion_query.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/render/video/video_fixture.h"

namespace {

struct Probe : qzOcclusionQuery {
  void OnResult(bool occluded) override { results.push_back(occluded); }
  std::vector<bool> results;
};

using OcclusionQueryTest = RecordingVideoTest;

}  // namespace

TEST_F(OcclusionQueryTest, ResultsArriveWhenReadyAndReportZeroPixelsAsOccluded) {
  Create();
  Probe hidden, seen;
  video_->AcquireQuery(&hidden);
  video_->AcquireQuery(&seen);
  ASSERT_EQ(Device()->Queries().size(), 2u);
  sysRecordingQuery* hiddenQuery = Device()->Queries()[0];
  sysRecordingQuery* seenQuery = Device()->Queries()[1];
  hiddenQuery->pixels = 0;
  seenQuery->pixels = 17;
  seenQuery->ready = false;

  // Present takes this from 2 to 1, the first PollQueries from 1 to 0, and the second leaves it at
  // 0.
  hidden.countdown = 2;
  hidden.Begin();
  hidden.End();
  seen.Begin();
  seen.End();
  EXPECT_EQ(hidden.pending, 1);
  video_->Present();  // polls without flushing
  EXPECT_EQ(hidden.results, std::vector<bool>{true});
  EXPECT_EQ(hidden.pending, 0);
  EXPECT_EQ(hidden.countdown, 1);
  EXPECT_TRUE(seen.results.empty()) << "not ready yet";
  EXPECT_TRUE(Called("QueryData 2 flush=0"));
  seenQuery->ready = true;
  video_->PollQueries(true);
  EXPECT_EQ(seen.results, std::vector<bool>{false});
  EXPECT_TRUE(Called("QueryData 2 flush=1"));
  video_->PollQueries(true);
  EXPECT_EQ(seen.results.size(), 1u) << "a result is reported once";
  EXPECT_EQ(hidden.countdown, 0) << "the countdown stops at 0";

  // Released device queries are reused before new ones are made.
  adapter_->ClearCalls();
  video_->ReleaseQuery(&hidden);
  EXPECT_EQ(hidden.video, nullptr);
  Probe third;
  video_->AcquireQuery(&third);
  EXPECT_FALSE(Called("CreateQuery"));
  EXPECT_EQ(third.deviceQuery.get(), hiddenQuery);
}

TEST_F(OcclusionQueryTest, ResetGivesActiveHandlesNewQueriesAndDropsFreeOnes) {
  Create();
  Probe active, released;
  video_->AcquireQuery(&active);
  video_->AcquireQuery(&released);
  video_->ReleaseQuery(&released);
  // Leaves a result pending across the reset; the device query that would answer it is replaced,
  // so pending must return to 0.
  active.End();
  video_->CreateOrReset(nullptr, qzVideoSize{64, 48}, nullptr);
  ASSERT_NE(active.deviceQuery, nullptr);
  EXPECT_EQ(Device()->Queries().size(), 1u) << "the free query is gone, the active one new";
  EXPECT_EQ(active.pending, 0);

  Device()->failQueries = true;
  video_->CreateOrReset(nullptr, qzVideoSize{64, 48}, nullptr);
  EXPECT_EQ(active.deviceQuery, nullptr) << "re-creation failed: no device query";
  active.End();  // does nothing without a query
  EXPECT_EQ(active.pending, 0);
  Probe refused;
  video_->AcquireQuery(&refused);
  EXPECT_EQ(refused.deviceQuery, nullptr);
  // The handle has no device query, so the poll must pass over it and report nothing.
  video_->PollQueries(true);
  EXPECT_TRUE(refused.results.empty());
}

TEST_F(OcclusionQueryTest, HandlesOutliveTheVideoSafely) {
  Create();
  // Held by pointer so that the handle can be destroyed after the video, which clears the handle's
  // video pointer as it goes.
  auto probe = std::make_unique<Probe>();
  video_->AcquireQuery(probe.get());
  video_.reset();
  EXPECT_EQ(probe->video, nullptr);
  probe.reset();  // must not reach the deleted video
}
