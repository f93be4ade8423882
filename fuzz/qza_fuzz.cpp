// The ".QZA" reader on arbitrary bytes; an accepted clip is played on a
// small skeleton in every way a layer can run, which must always return, and
// a refused one must say why.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/files/read_stream.h"
#include "render/models/skeleton.h"
#include "tools/models/qzsk_writer.h"

namespace {

// A fresh skeleton per input: bindings hold their animations by address.
std::unique_ptr<qzSkeleton> Chain() {
  static const std::vector<uint8_t> bytes = [] {
    qzBone root, motion, arm;
    root.name = u"ROOT";
    motion.name = u"A";
    motion.index = 1;
    arm.name = u"B";
    arm.index = 2;
    arm.tail = qzVector3(0, 1, 0);
    motion.children.Assign(1, arm);
    root.children.Assign(1, motion);
    return WriteSkeletonFile({root});
  }();
  qzMemoryReadStream stream(u"Chain.QZSK", bytes.data(), static_cast<int32_t>(bytes.size()));
  auto skeleton = std::make_unique<qzSkeleton>(u"", nullptr);
  skeleton->Read(stream, u"Chain.QZSK");
  return skeleton;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  qzMemoryReadStream stream(u"Fuzz.QZA", data, static_cast<int32_t>(size));
  qzAnimation animation;
  if (!animation.Read(stream, u"Fuzz.QZA", true)) {
    if (!stream.Refusal().Refused()) __builtin_trap();
    return 0;
  }
  std::unique_ptr<qzSkeleton> skeleton = Chain();
  skeleton->AddAnimation(&animation);
  skeleton->PlayAnimation(&animation, 0.5f, -1, 0.0f, 1.0f);
  skeleton->PlayOnce(&animation, 0.1f, 0.2f, 2.0f);
  for (int i = 0; i < 4; ++i) skeleton->Advance(0.3f);
  skeleton->SetBlend({{&animation, 0.25f, 0.5f}, {&animation, 7.0f, 0.5f}});
  skeleton->Advance(0.1f);
  skeleton->TakeRootMotion();
  return 0;
}
