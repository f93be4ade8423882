// The video object's bindings on the recording device: vertex streams, the
// index buffer, the vertex format and the textures of the stages reach the
// device only when they change, and textures bring their sampler settings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render/video/buffers.h"
#include "render/video/texture.h"
#include "tests/render/video/video_fixture.h"

namespace {

class BindingTest : public RecordingVideoTest {
 protected:
  void SetUp() override {
    RecordingVideoTest::SetUp();
    Create();
    adapter_->ClearCalls();
  }
  std::string All() const {
    std::string all;
    for (const std::string& call : Calls()) all += call + "\n";
    return all;
  }
  std::unique_ptr<qzTexture> Texture() {
    qzTextureDesc desc;
    desc.format = qzTextureFormatA8R8G8B8;
    desc.width = desc.height = desc.textureWidth = desc.textureHeight = 4;
    desc.levels = 1;
    return std::unique_ptr<qzTexture>(video_->CreateTexture(&desc));
  }
};

const std::vector<qzVertexElement> kPosition = {{0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0}};

TEST_F(BindingTest, StreamsIndicesAndFormatsReachTheDeviceOnlyWhenTheyChange) {
  std::unique_ptr<qzVertexBuffer> buffers[4];
  for (int i = 0; i < 4; ++i) buffers[i].reset(video_->CreateVertexBuffer(12 + 4 * i, 8, false, true));
  std::unique_ptr<qzIndexBuffer> indices(video_->CreateIndexBuffer(6, 8, false, true));
  std::unique_ptr<qzVertexFormat> format(video_->CreateVertexFormat(kPosition));
  std::unique_ptr<qzVertexFormat> equal(video_->CreateVertexFormat(kPosition));
  adapter_->ClearCalls();

  // Stream 1 left empty below bound streams 2 and 3.
  video_->SetVertexBuffer(0, buffers[0].get());
  video_->SetVertexBuffer(2, buffers[2].get());
  video_->SetVertexBuffer(3, buffers[3].get());
  video_->SetIndexBuffer(indices.get());
  video_->SetVertexFormat(format.get());
  EXPECT_EQ(All(),
            "SetStreamSource 0 set 0 12\nSetStreamSource 2 set 0 20\nSetStreamSource 3 set 0 24\n"
            "SetIndices set\nSetVertexDeclaration set\n");

  adapter_->ClearCalls();
  video_->SetVertexBuffer(0, buffers[0].get());
  video_->SetVertexBuffer(3, buffers[3].get());
  video_->SetIndexBuffer(indices.get());
  video_->SetVertexFormat(equal.get());
  EXPECT_EQ(All(), "") << "the same bindings again, and a format with equal elements";

  // Null unbinds the stream and every higher one, once.
  video_->SetVertexBuffer(2, nullptr);
  video_->SetVertexBuffer(2, nullptr);
  EXPECT_EQ(All(), "SetStreamSource 2 null 0 0\nSetStreamSource 3 null 0 0\n");
  adapter_->ClearCalls();
  video_->SetVertexBuffer(3, buffers[3].get());
  EXPECT_EQ(All(), "SetStreamSource 3 set 0 24\n") << "the table had been cut to two entries";

  adapter_->ClearCalls();
  video_->SetVertexBuffer(1, nullptr);
  video_->SetIndexBuffer(nullptr);
  video_->SetIndexBuffer(nullptr);
  video_->SetVertexFormat(nullptr);
  video_->SetVertexFormat(nullptr);
  EXPECT_EQ(All(), "SetStreamSource 3 null 0 0\nSetIndices null\nSetVertexDeclaration null\n")
      << "empty stream 1 needs no call; a second null changes nothing";

  // A buffer that goes is no longer bound: binding a new one at its address
  // reaches the device.
  video_->SetVertexBuffer(0, buffers[1].get());
  buffers[1].reset();
  adapter_->ClearCalls();
  buffers[1].reset(video_->CreateVertexBuffer(16, 8, false, true));
  video_->SetVertexBuffer(0, buffers[1].get());
  EXPECT_NE(All().find("SetStreamSource 0 set 0 16"), std::string::npos) << All();
}

TEST_F(BindingTest, TexturesBindWithTheirSamplerSettingsAndCountSwitches) {
  std::unique_ptr<qzTexture> first = Texture();
  std::unique_ptr<qzTexture> second = Texture();
  first->SetAddressU(3);
  first->SetFilter(false);
  first->SetLODBias(1.0f);
  video_->SetMaxMipLevel(2);
  const qzVideoStatistics& stats = video_->Statistics();
  const int32_t switches = stats.TextureSwitches;
  adapter_->ClearCalls();

  video_->BindTexture(1, nullptr);
  EXPECT_EQ(All(), "") << "null on an empty stage";
  EXPECT_EQ(stats.TextureSwitches, switches);

  video_->BindTexture(1, first.get());
  uint32_t bias = 0;
  const float stored = -0.5f;
  std::memcpy(&bias, &stored, 4);
  EXPECT_EQ(All(),
            "SetTexture 1 set\nSetSamplerState 1 1 3\nSetSamplerState 1 2 1\nSetSamplerState 1 3 1\n"
            "SetSamplerState 1 6 1\nSetSamplerState 1 5 1\nSetSamplerState 1 7 2\n"
            "SetSamplerState 1 8 " +
                std::to_string(bias) + "\nSetSamplerState 1 10 1\nSetSamplerState 1 9 2\n");
  adapter_->ClearCalls();
  video_->BindTexture(1, first.get());
  EXPECT_EQ(All(), "") << "the same texture again";
  EXPECT_EQ(stats.TextureSwitches, switches + 1);

  // Another texture sends only the sampler states that differ.
  video_->BindTexture(1, second.get());
  uint32_t defaultBias = 0;
  std::memcpy(&defaultBias, &second->lodBias, 4);
  EXPECT_EQ(All(),
            "SetTexture 1 set\nSetSamplerState 1 1 1\nSetSamplerState 1 6 2\nSetSamplerState 1 5 2\n"
            "SetSamplerState 1 8 " +
                std::to_string(defaultBias) + "\n");
  adapter_->ClearCalls();
  video_->BindTexture(1, nullptr);
  EXPECT_EQ(All(), "SetTexture 1 null\n");
  EXPECT_EQ(stats.TextureSwitches, switches + 3);

  // A texture whose bound handle is another one (a multi-frame texture)
  // counts a switch on every bind.
  struct Frames : qzTexture {
    explicit Frames(qzTexture* frame) : qzTexture(qzTextureKind2D), frame(frame) {}
    qzTexture* Resolve() override { return frame; }
    qzTexture* frame;
  } frames(second.get());
  adapter_->ClearCalls();
  video_->BindTexture(2, &frames);
  video_->BindTexture(2, &frames);
  EXPECT_EQ(stats.TextureSwitches, switches + 5);
  video_->BindTexture(2, nullptr);

  // A texture that goes leaves its stage: the cache no longer holds its
  // address, for a new handle made there to be taken for it.
  video_->BindTexture(3, first.get());
  first.reset();
  adapter_->ClearCalls();
  video_->BindTexture(3, nullptr);
  EXPECT_EQ(All(), "") << "the stage was already empty";
  EXPECT_EQ(stats.TextureSwitches, switches + 7);
}

}  // namespace
