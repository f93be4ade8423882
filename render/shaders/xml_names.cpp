// Expat driver and name matching for the shader XML formats.
#include "render/shaders/xml_names.h"

#include <expat.h>

#include <climits>

namespace {
// Runs an in-memory XML document through Expat in one call and passes each start tag to the
// caller's handler, while end tags are ignored. Failures come back as false with a note in the
// refusal. The name tests beside it ignore case for ASCII letters only.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct Handler {
  void* user;
  qzXmlStartHandler start;
};

void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* handler = static_cast<Handler*>(data);
  handler->start(handler->user, name, attributes);
}

void XMLCALL End(void*, const XML_Char*) {}
}  // namespace

bool qzXmlStartsWith(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (!*text || Lower(*text) != Lower(*prefix)) return false;
  }
  return true;
}

bool qzXmlContains(const char* text, const char* part) {
  for (; *text; ++text) {
    if (qzXmlStartsWith(text, part)) return true;
  }
  // With an empty part this is reached only for an empty text, so an empty part is found in every
  // text.
  return !*part;
}

bool qzXmlParse(const char* data, size_t size, void* user, qzXmlStartHandler start, qzRefusal& why) {
  // XML_Parse takes its length as an int, so a larger size would not survive the cast below.
  if (size > static_cast<size_t>(INT_MAX)) {
    why.Note(-1, "%u bytes are more than a document may hold", size);
    return false;
  }
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) {
    why.Note(-1, "no XML parser could be made");
    return false;
  }
  Handler handler{user, start};
  XML_SetUserData(parser, &handler);
  XML_SetElementHandler(parser, Start, End);
  // The final 1 marks the last piece, so an unclosed element counts as an error. Tags before an
  // error have already reached the handler.
  const bool ok = XML_Parse(parser, data, static_cast<int>(size), 1) == XML_STATUS_OK;
  if (!ok) {
    // Position and error text must be read before the parser is freed.
    const XML_Index at = XML_GetCurrentByteIndex(parser);
    why.Note(at < 0 ? -1 : static_cast<int32_t>(at), "%hs on line %u", XML_ErrorString(XML_GetErrorCode(parser)),
             static_cast<unsigned>(XML_GetCurrentLineNumber(parser)));
  }
  XML_ParserFree(parser);
  return ok;
}

int32_t qzXmlInt(const char* value) { return qzWideToInt(qzWideFromUtf8(value)); }
