// A pedestrian type's folder made of the input (skeleton, bodies, clips,
// attacks), read into the registry, found by name and drawn as a preview;
// then a skeleton of it plays every clip over 200 steps, as pedestrians
// will. Nothing may crash; a body without usable bounds leaves the type an
// empty box.
#include <cmath>

#include "characters/pedestrian_type.h"
#include "fuzz/character_fuzz.h"
#include "fuzz/character_fuzz_files.h"
#include "render/models/animation.h"
#include "render/models/mesh.h"
#include "render/models/skeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  FuzzFolder* folder = &RegisteredFuzzFolder();
  GameWorld& world = FuzzGround("corvantis_pedestrian_type_fuzz");
  (void)world;
  const size_t used =
      SplitFolder(*folder, "Pedestrians\\FUZZ\\", kPedestrianFuzzFiles, kPedestrianFuzzFileCount, data, size);
  FuzzReader in(data + used, size - used, kCharacterFuzzValues);
  ReleasePedestrianTypes();
  LoadPedestrianTypes();
  qzPedestrianType* type = FindPedestrianType(u"fuzz");
  if (!type) return 0;
  if (!std::isfinite(type->size.x) || type->size.x < 0.0f || type->size.y < 0.0f || type->size.z < 0.0f)
    __builtin_trap();
  qzMatrix place;
  place.m[3][0] = in.Value();
  type->DrawPreview(place, in.Byte() % 32);
  qzSkeleton skeleton(type->skeletonFile, type->body.get());
  qzAnimation* clips[] = {type->walk.get(), type->run.get(), type->show1.get(), type->idle.get(), type->dieBack.get()};
  for (qzAnimation* clip : clips) skeleton.AddAnimation(clip);
  for (auto& attack : type->attackAnimations) skeleton.AddAnimation(attack.get());
  for (int i = 0; i < 200; ++i) {
    if (!in.Empty() && in.Byte() % 4 == 0)
      skeleton.PlayAnimation(clips[in.Byte() % 5], in.Value(), -1, in.Value(), in.Value());
    skeleton.Advance(1.0f / 75.0f);
    (void)skeleton.TakeRootMotion();
  }
  return 0;
}
