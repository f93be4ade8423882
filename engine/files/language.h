// Language tables: every text the player reads is looked up by a 32-bit key
// in the current table, loaded from a ".QZL" file in the folder Misc.
#pragma once

#include <cstdint>

#include "engine/core/type_record.h"
#include "engine/core/wide_string.h"
#include "engine/maths/array.h"

class qzLanguage {
 public:
  // An empty language over table (which the engine owns), named "None".
  explicit qzLanguage(qzIdNameMap* table);

  // Empties table and fills it from the file at path, through the file
  // system. A missing or foreign file leaves it empty, with a console line.
  static qzLanguage Load(const qzWideString& path, qzIdNameMap* table);

  // The text of key. A key the table lacks gets a visible placeholder, and
  // one notice the first time it is asked for. The pointer stays valid until
  // the next load.
  const char16_t* GetString(int32_t key);

  // Texts are stored scrambled; these give the plain text (up to its first
  // zero unit).
  static qzWideString UnscrambleNarrow(const qzWideString& text);
  static qzWideString UnscrambleWide(const qzWideString& text);

  // The characters above 255 the texts of a wide table use, in the order met.
  const qzWideCharArray& Characters() const { return characters_; }
  const qzWideString& Name() const { return name_; }
  qzIdNameMap* Table() const { return table_; }

 private:
  qzWideCharArray characters_;
  qzIdNameMap* table_;
  qzWideString name_;
};
