// A game folder with shader files, and a D3D9Video over the recording device
// on a hidden window, for the shader and draw-call tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/window.h"
#include "render/shaders/shader_instance.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/render/shaders/shader_folder.h"
#include "tests/support/log_capture.h"

// Drives a real D3D9Video whose adapter keeps a list of calls that tests search through Calls,
// Count or All. Instances are released before the video, and the video before the window.
class ShaderDrawTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    UseShaderFolder();
    // A static setting, so a level left by an earlier test would otherwise carry over.
    qzShaderInstance::SetDetailLevel(0);
    Write("Shaders/Flat.vsh",
          "float4x4 World;\nfloat4 main(float4 p : POSITION) : POSITION { return mul(p, World); }\n");
    Write("Shaders/Flat.psh",
          "float4 Colour;\nsampler2D Base;\n"
          "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(Base, uv) * Colour; }\n");
    window_ = qzWindow::Create(u"shader test", qzIntRect{0, 0, 64, 48}, false);
    RemakeVideo();
  }
  // A new video over a new recording adapter.
  void RemakeVideo() {
    owned_.clear();
    // Reset first: assignment alone would build the new video while the old one still lived.
    video_.reset();
    auto adapter = std::make_unique<sysRecordingAdapter>(script_);
    // Taken before the move. The video then owns the adapter, so this pointer is good only until
    // video_ is reset.
    adapter_ = adapter.get();
    video_ = std::make_unique<D3D9Video>(std::move(adapter));
    video_->CreateOrReset(window_, qzVideoSize{64, 48}, nullptr);
  }
  void TearDown() override {
    owned_.clear();
    video_.reset();
    delete window_;
    GameFolderTest::TearDown();
  }

  // An instance the test owns (instances without a file are not the video's).
  qzShaderInstance* Load(const std::string& file) {
    qzShaderInstance* instance = video_->LoadShader(qzWideFromUtf8(file));
    // Only instances with a null File() are kept here; deleting one of the others would free what
    // the video owns.
    if (!instance->File()) owned_.emplace_back(instance);
    return instance;
  }

  qzShaderInstance* LoadOne();
  sysRecordingDevice* Device() const { return adapter_->Device(); }
  const std::vector<std::string>& Calls() const { return adapter_->Calls(); }
  int Count(const std::string& prefix) const {
    int n = 0;
    // Each match adds 1. A call shorter than the prefix doesn't match, and an empty prefix counts
    // every call.
    for (const std::string& call : Calls()) n += call.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  std::string All() const {
    std::string all;
    for (const std::string& call : Calls()) all += call + "\n";
    return all;
  }

  sysRecordingScript script_;
  qzWindow* window_ = nullptr;
  sysRecordingAdapter* adapter_ = nullptr;
  std::unique_ptr<D3D9Video> video_;
  // Declared after video_, so it's destroyed first even if TearDown is skipped.
  std::vector<std::unique_ptr<qzShaderInstance>> owned_;
};
