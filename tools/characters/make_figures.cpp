// make_figures MOTION FIGURES GAME_FOLDER: writes every figure of the
// descriptions into the game folder: "Body.QZSK", "Body.QZM" ("Body2.QZM"),
// its clips and its "1.CAM".
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/characters/figure_builder.h"
#include "tools/models/qzm_writer.h"
#include "tools/models/qzsk_writer.h"
#include "tools/vehicles/car_file_writers.h"

namespace {

// Parses the motion and the figure descriptions, then builds each figure in turn from the two. A
// spec and the shared motion go into a qzFigureBuilder, whose skeleton, bodies and clips are
// encoded and handed to Save. Both inputs are parsed before the first folder is made, so a text
// that does not parse leaves the game folder untouched. The flag ok carries a failed save on to
// the exit code.
bool ReadText(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return static_cast<bool>(in) || !out.empty();
}

bool Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "make_figures: %s cannot be written\n", path.string().c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_figures <motion> <figures> <game folder>\n");
    return 2;
  }
  std::string motionText, figureText, error;
  qzMotion motion;
  std::vector<qzFigureSpec> specs;
  if (!ReadText(argv[1], motionText) || !ReadMotion(motionText, motion, error)) {
    std::fprintf(stderr, "make_figures: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!ReadText(argv[2], figureText) || !ReadFigureSpecs(figureText, specs, error)) {
    std::fprintf(stderr, "make_figures: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  bool ok = true;
  for (const qzFigureSpec& spec : specs) {
    std::string folder = spec.folder;
    // Specs name folders with backslashes, which are separators only on Windows; "Player\Olvek"
    // becomes "Player/Olvek", a folder within a folder on other systems too.
    for (char& c : folder)
      if (c == '\\') c = '/';
    const std::filesystem::path dir = std::filesystem::path(argv[3]) / folder;
    std::filesystem::create_directories(dir);
    const qzFigureBuilder figure(motion, spec);
    // Once ok is false, && skips the building and saving of everything after it, for later figures
    // as well.
    ok = ok && Save(dir / "Body.QZSK", WriteSkeletonFile(figure.Skeleton()));
    ok = ok && Save(dir / "Body.QZM", WriteMeshFile(figure.Body(false)));
    if (spec.body2) ok = ok && Save(dir / "Body2.QZM", WriteMeshFile(figure.Body(true)));
    for (const std::string& name : spec.clips) {
      const qzMotionClip* clip = motion.Find(name);
      // A missing clip ends the run at once, even after a failed save; files already written stay.
      if (!clip) {
        std::fprintf(stderr, "make_figures: %s names the clip %s, which the motion lacks\n", spec.folder.c_str(),
                     name.c_str());
        return 1;
      }
      ok = ok && Save(dir / (name + ".QZA"), WriteAnimationFile(figure.Clip(*clip)));
    }
    if (spec.camera) {
      qzCamFileFields cam;
      cam.offset = spec.cameraOffset;
      cam.lookAt = spec.cameraLookAt;
      // Degrees to radians: the default 75 gives about 1.309.
      cam.fov = spec.cameraFov * 3.14159265f / 180.0f;
      ok = ok && Save(dir / "1.CAM", WriteCamFile(cam));
    }
  }
  return ok ? 0 : 1;
}
