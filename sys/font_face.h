// TrueType faces for the engine's fonts: a face is found by family name among
// the registered font files, then through fontconfig, and drawn with FreeType
// at a pixel height with the metrics the game's text layout expects of GDI.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sysGlyphExtent {
  int32_t width = 0;   // the hinted advance in pixels
  int32_t height = 0;  // the cell height: ascent + descent
};

class sysFontFace {
 public:
  // The face of the family (case-insensitive) at the pixel height, its bold
  // face when bold is asked and one exists, else emboldened. Registered files
  // are searched first; fontconfig substitutes a face for unknown families.
  // Null only when no face at all can be loaded.
  static std::unique_ptr<sysFontFace> Open(const std::string& utf8Family, int32_t pixelHeight, bool bold);
  ~sysFontFace();
  sysFontFace(const sysFontFace&) = delete;
  sysFontFace& operator=(const sysFontFace&) = delete;

  // The extent of one character as a one-character text.
  sysGlyphExtent Extent(char32_t character);
  // Draws the anti-aliased coverage (0-255) of the character with its cell's
  // top-left corner at (x, y) into an 8-bit surface, keeping the larger of
  // old and new coverage; pixels outside the surface are dropped. A character
  // the face lacks draws the face's default glyph.
  void Draw(char32_t character, int32_t x, int32_t y, uint8_t* surface, int32_t width, int32_t height);

  int32_t Ascent() const { return ascent_; }
  int32_t CellHeight() const { return ascent_ + descent_; }
  bool HasCharacter(char32_t character) const;
  const std::string& FilePath() const { return path_; }
  const std::string& FamilyName() const { return family_; }
  // Drawn thicker because the face found is not bold.
  bool Emboldened() const { return embolden_; }

 private:
  struct Inside;
  sysFontFace() = default;
  bool Load(int32_t pixelHeight);

  std::unique_ptr<Inside> inside_;
  std::string path_;
  std::string family_;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  bool embolden_ = false;
};

// The family name (sfnt name 1) of every face in a font file, in face order;
// empty when the file holds no face FreeType can open.
std::vector<std::string> sysFontFileFamilies(const std::string& hostPath);
