/*
 * Looks up a font face by family name, opens it with FreeType and draws its characters as 8-bit
 * coverage. Open asks FindRegistered first and FindSystem only when that leaves index at -1;
 * either returns a FaceChoice, whose file Open loads again for keeping, and Load then sets the
 * size and derives ascent_ and descent_. Extent and Draw share that one FT_Face and its glyph
 * slot, so each load overwrites the glyph before it. embolden_ ties the two together: Extent adds
 * the pixel of width by which Draw thickens the outline.
 */
#include "sys/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <mutex>

#include "sys/font_files.h"

namespace {

// One FreeType library for the process; faces are opened and used on the
// main thread, so only its creation needs guarding.
FT_Library Library() {
  static std::once_flag once;
  static FT_Library library = nullptr;
  std::call_once(once, [] {
    // call_once does not run this again after a failure, so the null stays for the life of the
    // process and callers must test for it.
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  });
  return library;
}

// Picks the length by range and puts six bits in each trailing byte: U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Windows and Unicode platform names are UTF-16BE; Macintosh Roman names are
// taken byte for byte (family names are ASCII in practice).
std::string NameText(const FT_SfntName& name) {
  std::string out;
  if (name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
    // Testing i + 1 drops an odd last byte instead of reading past the name.
    for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
      uint32_t unit = (static_cast<uint32_t>(name.string[i]) << 8) | name.string[i + 1];
      // A high and a low surrogate join into one character: D83D DE00 gives 0x10000 + (0x3D << 10)
      // + 0x200 = 0x1F600. The extra step of 2 keeps the low half from being read again.
      if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < name.string_len) {
        const uint32_t low = (static_cast<uint32_t>(name.string[i + 2]) << 8) | name.string[i + 3];
        if (low >= 0xDC00 && low < 0xE000) {
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      AppendUtf8(out, unit);
    }
  } else {
    for (FT_UInt i = 0; i < name.string_len; ++i) AppendUtf8(out, name.string[i]);
  }
  return out;
}

// Name 1 of the face: the US-English Windows entry first, as GDI lists it.
std::string FamilyOf(FT_Face face) {
  std::string best;
  int bestRank = 0;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_FONT_FAMILY) continue;
    // Ranks: 4 US-English Windows, 3 other Windows languages, 2 Apple Unicode, 1 the rest. Only a
    // strictly higher rank replaces the name, so the first entry wins among equals.
    int rank = 1;
    if (name.platform_id == TT_PLATFORM_APPLE_UNICODE) rank = 2;
    if (name.platform_id == TT_PLATFORM_MICROSOFT)
      rank = name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 4 : 3;
    if (rank > bestRank) {
      best = NameText(name);
      bestRank = rank;
    }
  }
  // Fonts without a usable name 1 entry fall back to the family name FreeType worked out itself,
  // which may be null.
  if (best.empty() && face->family_name) best = face->family_name;
  return best;
}

// The style flag alone misses faces that state their weight only in the OS/2 table. FreeType marks
// a missing table with version 0xFFFF. A weight of 600 already counts as bold, in step with the
// demibold limit in FindSystem.
bool IsBold(FT_Face face) {
  if (face->style_flags & FT_STYLE_FLAG_BOLD) return true;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  return os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600;
}

// Folds only ASCII letters, whatever the locale; the bytes of other UTF-8 characters must match
// exactly.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// An index of -1 means that no face was found; callers test it before using the path.
struct FaceChoice {
  std::string path;
  int index = -1;
  std::string family;
  bool bold = false;
};

// The registered file's face of the family, preferring the asked weight.
FaceChoice FindRegistered(const std::string& family, bool bold) {
  FaceChoice found;
  FT_Library library = Library();
  if (!library) return found;
  for (const std::string& path : sysRegisteredFontFiles()) {
    FT_Face face = nullptr;
    // Face index -1 makes FreeType open the file just to report how many faces it holds.
    if (FT_New_Face(library, path.c_str(), -1, &face) != 0) continue;
    const FT_Long faces = face->num_faces;
    FT_Done_Face(face);
    // The cap of 256 bounds the work for a file that claims a huge face count.
    for (FT_Long i = 0; i < faces && i < 256; ++i) {
      if (FT_New_Face(library, path.c_str(), i, &face) != 0) continue;
      const std::string name = FamilyOf(face);
      const bool faceBold = IsBold(face);
      FT_Done_Face(face);
      if (!SameName(name, family)) continue;
      // The first face of the family is kept at whatever weight, as a fallback. With bold asked, a
      // regular face in the first file is stored, the search goes on, and a bold face in a later
      // file replaces it and ends the search.
      if (found.index < 0 || (faceBold == bold && found.bold != bold))
        found = {path, static_cast<int>(i), name, faceBold};
      if (faceBold == bold) return found;
    }
  }
  return found;
}

// fontconfig's best face for the family; it substitutes one for unknown names.
FaceChoice FindSystem(const std::string& family, bool bold) {
  FaceChoice found;
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = FcInit() == FcTrue; });
  if (!ready) return found;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must come before FcFontMatch: the first applies the user's configuration,
  // the second fills in what the pattern leaves open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return found;
  FcChar8* file = nullptr;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    // The file string belongs to match, so it is copied into path before match is destroyed. The
    // family here is the one asked for, even if fontconfig substituted another; Open reads the
    // real name from the face.
    found = {reinterpret_cast<const char*>(file), index, family, weight >= FC_WEIGHT_DEMIBOLD};
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace

// Holds the FreeType handle so that the header needs no FreeType types, and releases the face when
// the font object goes.
struct sysFontFace::Inside {
  FT_Face face = nullptr;
  ~Inside() {
    if (face) FT_Done_Face(face);
  }
};

// Faces that fail to open are left out, so a position in the result equals the face index only
// while all earlier faces opened.
std::vector<std::string> sysFontFileFamilies(const std::string& hostPath) {
  std::vector<std::string> families;
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (!library || FT_New_Face(library, hostPath.c_str(), -1, &face) != 0) return families;
  const FT_Long faces = face->num_faces;
  FT_Done_Face(face);
  for (FT_Long i = 0; i < faces && i < 256; ++i) {
    if (FT_New_Face(library, hostPath.c_str(), i, &face) != 0) continue;
    families.push_back(FamilyOf(face));
    FT_Done_Face(face);
  }
  return families;
}

std::unique_ptr<sysFontFace> sysFontFace::Open(const std::string& utf8Family, int32_t pixelHeight, bool bold) {
  FaceChoice choice = FindRegistered(utf8Family, bold);
  if (choice.index < 0) choice = FindSystem(utf8Family, bold);
  // FindSystem does not need FreeType, so a face can be chosen even though the library failed to
  // start.
  if (choice.index < 0 || !Library()) return nullptr;
  std::unique_ptr<sysFontFace> font(new sysFontFace);
  font->inside_.reset(new Inside);
  if (FT_New_Face(Library(), choice.path.c_str(), choice.index, &font->inside_->face) != 0) {
    // Keeps the destructor of Inside from releasing a face that was never opened.
    font->inside_->face = nullptr;
    return nullptr;
  }
  font->path_ = choice.path;
  font->family_ = FamilyOf(font->inside_->face);
  // Emboldening is only for a bold request answered by a face that is not bold; a regular request
  // answered by a bold face is drawn as it is.
  font->embolden_ = bold && !choice.bold;
  if (!font->Load(pixelHeight)) return nullptr;
  return font;
}

// Defined here because destroying inside_ needs the complete type Inside, which the header only
// declares.
sysFontFace::~sysFontFace() = default;

bool sysFontFace::Load(int32_t pixelHeight) {
  FT_Face face = inside_->face;
  // A negative GDI height asks for this character (em) height in pixels.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, pixelHeight))) != 0) return false;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The Windows ascent and descent are scaled from font units and rounded separately. At height 16
  // with 2048 units per em, 1854 and 434 give 14.48 and 3.39, so 14 and 3, a cell of 17 pixels.
  // The em test avoids a division by zero.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0 && face->units_per_EM > 0) {
    const double scale = static_cast<double>(pixelHeight) / face->units_per_EM;
    ascent_ = static_cast<int32_t>(std::lround(os2->usWinAscent * scale));
    descent_ = static_cast<int32_t>(std::lround(os2->usWinDescent * scale));
  } else {
    // FreeType's metrics are in 1/64 pixel and its descender is negative below the baseline.
    // Adding 63 rounds up so that the cell does not cut the glyphs: 900 becomes 15, and -200
    // becomes 4.
    ascent_ = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
    descent_ = static_cast<int32_t>((-face->size->metrics.descender + 63) >> 6);
  }
  return true;
}

// Glyph index 0 is the font's missing-glyph shape, so it stands for a character the face lacks.
bool sysFontFace::HasCharacter(char32_t character) const { return FT_Get_Char_Index(inside_->face, character) != 0; }

sysGlyphExtent sysFontFace::Extent(char32_t character) {
  FT_Face face = inside_->face;
  sysGlyphExtent extent;
  // Set before the glyph is loaded, so a failed load still reports the cell height, with width 0.
  extent.height = CellHeight();
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT) != 0) return extent;
  // The advance is in 1/64 pixel and is rounded to the nearest pixel: 544, or 8.5 pixels, becomes
  // 9.
  extent.width = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
  // A synthesised bold glyph is one pixel wider, as GDI's overhang.
  if (embolden_) extent.width += 1;
  return extent;
}

void sysFontFace::Draw(char32_t character, int32_t x, int32_t y, uint8_t* surface, int32_t width, int32_t height) {
  FT_Face face = inside_->face;
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT) != 0) return;
  FT_GlyphSlot slot = face->glyph;
  // 64 is one pixel in FreeType's units, applied across only, so the height stays the same. It
  // must precede rendering, which turns the outline into a bitmap.
  if (embolden_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_EmboldenXY(&slot->outline, 64, 0);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& bitmap = slot->bitmap;
  // The loop below reads one coverage byte per pixel, so any other bitmap format, or a glyph
  // without a buffer, draws nothing.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer) return;
  const int32_t left = x + slot->bitmap_left;
  // The baseline lies ascent_ below the cell's top, and bitmap_top counts upwards from it: y 10,
  // ascent 14 and bitmap_top 11 put the first row at 13.
  const int32_t top = y + ascent_ - slot->bitmap_top;
  for (int32_t row = 0; row < static_cast<int32_t>(bitmap.rows); ++row) {
    const int32_t ty = top + row;
    if (ty < 0 || ty >= height) continue;
    // Bitmap rows are pitch bytes apart, which can differ from the bitmap's width; surface rows
    // are exactly width bytes apart.
    const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    uint8_t* target = surface + static_cast<ptrdiff_t>(ty) * width;
    for (int32_t column = 0; column < static_cast<int32_t>(bitmap.width); ++column) {
      const int32_t tx = left + column;
      if (tx < 0 || tx >= width) continue;
      // A plain comparison: every covered pixel of every font passes here,
      // and the debug build would call an unoptimised std::max for each.
      if (source[column] > target[tx]) target[tx] = source[column];
    }
  }
}
