// make_figure_seeds MOTION FIGURES CHARACTER_SEEDS PEDESTRIAN_SEEDS: writes
// the seeds of the character and pedestrian-type fuzz targets from the
// sample figures (content/characters): a folder's files, clips cut to a few
// keys so that an input stays under 64 KiB, then a byte script of what the
// target does with them.
//   make_figure_seeds build/content/characters/clips.motion content/characters/figures.txt
//                     fuzz/seeds/character_folder fuzz/seeds/pedestrian_type
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/character_fuzz_files.h"
#include "tools/characters/figure_builder.h"
#include "tools/models/byte_writer.h"
#include "tools/models/qzm_writer.h"
#include "tools/models/qzsk_writer.h"
#include "tools/vehicles/car_file_writers.h"

namespace {

// An input under construction: the files first, then the script.
class Seed {
 public:
  Seed(const char* const* names, size_t count) : names_(names), count_(count) {}
  void File(const std::string& name, const std::vector<uint8_t>& bytes) {
    size_t index = 0;
    while (index < count_ && name != names_[index]) ++index;
    files_.push_back(static_cast<uint8_t>(index));
    files_.push_back(static_cast<uint8_t>(bytes.size() & 0xFF));
    files_.push_back(static_cast<uint8_t>(bytes.size() >> 8));
    files_.insert(files_.end(), bytes.begin(), bytes.end());
    ++fileCount_;
  }
  void Script(std::initializer_list<uint8_t> bytes) { script_.insert(script_.end(), bytes); }
  bool Save(const std::string& path) const {
    std::vector<uint8_t> all{static_cast<uint8_t>(fileCount_)};
    all.insert(all.end(), files_.begin(), files_.end());
    all.insert(all.end(), script_.begin(), script_.end());
    if (all.size() > 65536) {
      std::fprintf(stderr, "make_figure_seeds: %s would be %zu bytes, over the targets' 64 KiB\n", path.c_str(),
                   all.size());
      return false;
    }
    return SaveBytes(path, all);
  }

 private:
  const char* const* names_;
  size_t count_;
  std::vector<uint8_t> files_, script_;
  int fileCount_ = 0;
};

const qzFigureSpec* FindSpec(const std::vector<qzFigureSpec>& specs, const std::string& folder) {
  for (const qzFigureSpec& spec : specs)
    if (spec.folder == folder) return &spec;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_figure_seeds <motion> <figures> <character seeds> <pedestrian seeds>\n");
    return 2;
  }
  std::string error;
  qzMotion motion;
  std::vector<qzFigureSpec> specs;
  if (!ReadFigureFiles(argv[1], argv[2], motion, specs, error)) {
    std::fprintf(stderr, "make_figure_seeds: %s\n", error.c_str());
    return 1;
  }
  const qzFigureSpec* olvek = FindSpec(specs, "Player\\Olvek");
  const qzFigureSpec* terrorist = FindSpec(specs, "Pedestrians\\TERRORIST1");
  const qzFigureSpec* hooker = FindSpec(specs, "Pedestrians\\HOOKER1");
  if (!olvek || !terrorist || !hooker) {
    std::fprintf(stderr, "make_figure_seeds: the figures lack Olvek, TERRORIST1 or HOOKER1\n");
    return 1;
  }
  bool ok = true;
  // A clip of the motion cut to its first keys.
  auto clip = [&](const qzFigureBuilder& figure, const char* name, size_t keys) {
    const qzMotionClip* found = motion.Find(name);
    if (!found) {
      std::fprintf(stderr, "make_figure_seeds: the motion has no clip %s\n", name);
      ok = false;
      return std::vector<uint8_t>();
    }
    qzAnimationClip cut = figure.Clip(*found);
    if (cut.keys.size() > keys) cut.keys.resize(keys);
    return WriteAnimationFile(cut);
  };
  const std::string characters = argv[3], pedestrians = argv[4];

  // The character script: op bytes (modulo 8), then value bytes that pick
  // from the targets' table: 0 zero, 1 one, 2 minus one, 3 a half, 4 150,
  // 5 1e30, 7 NaN, 8 infinity, 10 three.
  const qzFigureBuilder player(motion, *olvek);
  qzCamFileFields cam;
  cam.offset = olvek->cameraOffset;
  cam.lookAt = olvek->cameraLookAt;
  cam.fov = 1.3f;
  {
    Seed seed(kCharacterFuzzFiles, kCharacterFuzzFileCount);
    seed.File("Body.QZSK", WriteSkeletonFile(player.Skeleton()));
    seed.File("Body.QZM", WriteMeshFile(player.Body(false)));
    seed.File("Idle.QZA", clip(player, "Idle", 3));
    seed.File("RunF.QZA", clip(player, "RunF", 3));
    seed.File("JumpF.QZA", clip(player, "JumpF", 3));
    seed.File("Attack1.QZA", clip(player, "AttackKick", 3));
    seed.File("1.CAM", WriteCamFile(cam));
    seed.Script({0, 1,  0, 0,           // run forward
                 1, 7,  2,              // fire, draw
                 4, 3,  0, 0, 0, 1, 0,  // turn; strafe right
                 0, 1,  0, 1,           // jump forward
                 2, 0,  3, 3,           // a grenade; a kick
                 5, 10, 1, 1, 0, 0, 0,  // a high hit
                 5, 10, 3, 2, 1, 1, 1,  // a low hit
                 6, 4,  2, 0,           // a fatal one
                 7, 3,  0, 1, 0, 0});
    ok = ok && seed.Save(characters + "/figure.seed");
  }
  {
    Seed seed(kCharacterFuzzFiles, kCharacterFuzzFileCount);
    seed.File("Body.QZSK", WriteSkeletonFile(player.Skeleton()));
    seed.File("HitH.QZA", clip(player, "HitH", 2));
    seed.File("DieB.QZA", clip(player, "DieB", 2));
    seed.Script({5, 5, 0, 1, 7, 8, 9,  // 1e30 with a point that is not one
                 5, 8, 4, 2, 0, 0, 0,  // an infinite hit
                 6, 7, 1, 3,           // NaN
                 1, 4, 7, 7, 0, 8, 0, 0, 0});
    ok = ok && seed.Save(characters + "/body_missing.seed");
  }

  const qzFigureBuilder armed(motion, *terrorist), shown(motion, *hooker);
  {
    Seed seed(kPedestrianFuzzFiles, kPedestrianFuzzFileCount);
    seed.File("Body.QZSK", WriteSkeletonFile(armed.Skeleton()));
    seed.File("Body.QZM", WriteMeshFile(armed.Body(false)));
    seed.File("Walk.QZA", clip(armed, "Walk", 3));
    seed.File("AttackH1.QZA", clip(armed, "AttackH1", 3));
    seed.File("AttackL1.QZA", clip(armed, "AttackL1", 3));
    // The preview's place and pass, then plays: clip, start, fade, speed.
    seed.Script({1, 22, 0, 0, 0, 3, 1, 4, 1, 1, 0, 2, 3, 0, 8, 5, 0, 0});
    ok = ok && seed.Save(pedestrians + "/terrorist.seed");
  }
  {
    Seed seed(kPedestrianFuzzFiles, kPedestrianFuzzFileCount);
    seed.File("Body.QZSK", WriteSkeletonFile(shown.Skeleton()));
    seed.File("Body2.QZM", WriteMeshFile(shown.Body(true)));
    seed.File("Show1.QZA", clip(shown, "Show1", 3));
    seed.File("Idle.QZA", clip(shown, "Idle", 2));
    seed.Script({7, 2, 0, 2, 0, 1, 1, 4, 3, 7, 1});
    ok = ok && seed.Save(pedestrians + "/second_body_only.seed");
  }
  return ok ? 0 : 1;
}
