#include "engine/log/file_console.h"

#include <algorithm>
#include <string>

namespace {

// The engine's colours 1-7: red, green, yellow, blue, cyan, magenta, black.
const int kColours[7][3] = {{255, 0, 0},   {0, 255, 0},   {255, 255, 0}, {0, 0, 255},
                            {0, 255, 255}, {255, 0, 255}, {0, 0, 0}};

void WriteText(qzFileWriteStream& stream, const std::string& text) {
  stream.Write(text.data(), static_cast<int>(text.size()));
}

}  // namespace

std::string qzRtfLine(const qzWideString& line) {
  qzWideString rtf = u"\\cf0 ";
  const size_t end = std::min(line.size(), line.find(u'\0'));
  for (size_t i = 0; i < end; ++i) {
    const char16_t c = line[i];
    if (c == u'^' && i + 1 < end) {
      const char16_t next = line[++i];
      if (next == u'^') {
        rtf += u'^';
      } else if (next >= u'0' && next <= u'7') {
        qzWideString control;
        qzFormat(control, "\\cf%d ", static_cast<int>(next - u'0'));
        rtf += control;
      }
      // A caret before any other character writes nothing: "\cf" with a
      // number outside the colour table would make the document invalid.
    } else if (c == u'\\' || c == u'{' || c == u'}') {
      rtf += u'\\';
      rtf += c;
    } else {
      rtf += c;
    }
  }
  rtf += u"\\par\r\n}\r\n";
  return qzWideToNarrow(rtf);
}

qzFileConsole::qzFileConsole(const qzWideString& path) : stream_(path) {
  name_ = u"qzEngine RTF console";
  std::string header = "{\\rtf1\r\n{\\colortbl;";
  for (const auto& colour : kColours) {
    qzWideString entry;
    qzFormat(entry, "\\red%d\\green%d\\blue%d;", colour[0], colour[1], colour[2]);
    header += qzWideToNarrow(entry);
  }
  header += "}\r\n}\r\n";
  WriteText(stream_, header);
  stream_.Flush();
}

qzFileConsole::~qzFileConsole() = default;

void qzFileConsole::Print(const qzWideString& line) {
  stream_.Skip(-3);  // back over the closing "}" CR LF
  WriteText(stream_, qzRtfLine(line));
  stream_.Flush();
}
