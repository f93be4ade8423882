// A D3D9Video over the recording device, on a hidden window of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/window.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"

// Keeps a window and a video object on a scripted adapter, and gives tests short ways to create
// the device and search its recorded calls. SetUp builds a default set; a test needing another
// script calls MakeVideo again, then Create.
class RecordingVideoTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeVideo(sysRecordingScript{}); }
  void TearDown() override {
    video_.reset();
    delete window_;
  }

  void MakeVideo(const sysRecordingScript& script, bool fullScreen = false) {
    // The video goes before its window, as in TearDown. On the first call both are null and
    // nothing happens.
    video_.reset();
    delete window_;
    window_ = qzWindow::Create(u"video test", qzIntRect{0, 0, 64, 48}, false);
    window_->fullScreen = fullScreen;  // what the video reads; no display switch needed
    auto adapter = std::make_unique<sysRecordingAdapter>(script);
    // The pointer is taken before ownership moves into the video, so it is usable only while that
    // video lives.
    adapter_ = adapter.get();
    video_ = std::make_unique<D3D9Video>(std::move(adapter));
  }
  void Create(int width = 64, int height = 48, std::vector<qzTexture*>* slots = nullptr) {
    video_->CreateOrReset(window_, qzVideoSize{width, height}, slots);
  }
  sysRecordingDevice* Device() const { return adapter_->Device(); }
  const std::vector<std::string>& Calls() const { return adapter_->Calls(); }
  bool Called(const std::string& prefix) const {
    for (const std::string& call : Calls()) {
      if (call.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }

  qzWindow* window_ = nullptr;
  sysRecordingAdapter* adapter_ = nullptr;
  std::unique_ptr<D3D9Video> video_;
};
