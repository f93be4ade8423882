// The ".QZSK" reader on arbitrary bytes; an accepted skeleton is looked up
// and posed with a small clip, a refused one must say why.
#include <cstddef>
#include <cstdint>

#include "engine/files/read_stream.h"
#include "render/models/skeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  qzMemoryReadStream stream(u"Fuzz.QZSK", data, static_cast<int32_t>(size));
  qzSkeleton skeleton(u"", nullptr);
  if (!skeleton.Read(stream, u"Fuzz.QZSK")) {
    if (!stream.Refusal().Refused()) __builtin_trap();
    return 0;
  }
  if (skeleton.BoneCount() > 100) __builtin_trap();
  const qzBone* bone = skeleton.FindBone(u"A");
  qzVector3 p(1, 2, 3), d(0, 1, 0);
  skeleton.TransformByBone(bone, p, d);
  qzAnimation empty;
  skeleton.AddAnimation(&empty);
  skeleton.PlayAnimation(&empty, 0.0f, -1, 0.0f, 1.0f);
  skeleton.Advance(0.1f);
  skeleton.TakeRootMotion();
  return 0;
}
