// Line wrapping for the hub's mission texts.
#include "frontend/widgets/widget_parts.h"
#include "render/text/font.h"

void WrapTextToWidth(std::vector<qzWideString>& lines, const qzWideString& text, float width, qzFont* font) {
  if (!font) {
    if (!text.empty()) lines.push_back(text);
    return;
  }
  qzWideString remaining = text;
  while (!remaining.empty()) {
    if (font->Measure(remaining) < width) {
      lines.push_back(remaining);
      return;
    }
    // The longest run of whole words that fits; the space that ends it goes.
    bool split = false;
    for (size_t space = remaining.rfind(u' '); space != qzWideString::npos;
         space = space == 0 ? qzWideString::npos : remaining.rfind(u' ', space - 1)) {
      const qzWideString head = remaining.substr(0, space);
      if (font->Measure(head) < width) {
        lines.push_back(head);
        remaining.erase(0, space + 1);
        split = true;
        break;
      }
    }
    if (split) continue;
    // No word fits: as many characters as fit, at least one.
    size_t n = 1;
    while (n < remaining.size() && font->Measure(remaining.substr(0, n + 1)) < width) ++n;
    lines.push_back(remaining.substr(0, n));
    remaining.erase(0, n);
  }
}
