/*
 * Builds a dialog's controls from a description and moves values between them and a derived
 * class's members. UpdateData creates a qzDataExchange for one direction and passes it to
 * DoDataExchange, where each DDX_ call looks up its control and fills or reads it. The first
 * failure sets the prompt, which makes Control return null for the calls that follow; UpdateData
 * then shows the prompt and returns false. DoModal resets the outcome and gives the dialog to the
 * interface, and EndDialog records how it ended.
 */
#include "editor/edit_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The text without the blanks around it, as narrow ASCII; false when it holds
// anything else.
bool TrimmedAscii(const qzWideString& text, std::string& out) {
  // A text of blanks alone succeeds with an empty result, which is why both parsers also test for
  // empty.
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  out.clear();
  for (size_t i = first; i < last; ++i) {
    // A zero character is refused too: it would end the C string early and hide what follows it
    // from the number parsers.
    if (text[i] == 0 || text[i] > 0x7F) return false;
    out += static_cast<char>(text[i]);
  }
  return true;
}

// Parses in 64 bits and then checks the 32-bit range, so 2147483648 is refused instead of
// wrapping. The value is written only on success.
bool ParseInteger(const qzWideString& text, int32_t& value) {
  std::string s;
  if (!TrimmedAscii(text, s) || s.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  const long long parsed = std::strtoll(s.c_str(), &end, 10);
  // Anything left after the digits is refused, as in "12a" or "1 2"; a lone "-" converts nothing
  // and fails here as well.
  if (*end != '\0' || errno == ERANGE) return false;
  if (parsed < std::numeric_limits<int32_t>::min() || parsed > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(parsed);
  return true;
}

// Decimal numbers only: "inf", "nan" and hexadecimal floats are not what a
// person types, and a value beyond a float's range is refused.
bool ParseFloat(const qzWideString& text, float& value) {
  std::string s;
  if (!TrimmedAscii(text, s) || s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  char* end = nullptr;
  const double parsed = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0') return false;
  const float narrowed = static_cast<float>(parsed);
  // 1e39 fits a double but becomes infinity as a float and is refused, while 1e-50 becomes 0 and
  // is accepted.
  if (!std::isfinite(narrowed)) return false;
  value = narrowed;
  return true;
}

// Six significant digits hide a float's rounding noise: 0.1f shows as "0.1". A value of 1234567
// shows as "1.23457e+06", which ParseFloat accepts and reads back as 1234570.
qzWideString FloatText(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", 6, static_cast<double>(value));
  return WideFromNarrow(buffer);
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Only the letters A to Z are folded. An empty prefix matches every text.
bool StartsWithIgnoreCase(const qzWideString& text, const qzWideString& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

}  // namespace

qzWideString UnsavableTextPrompt(const qzWideString& text) {
  constexpr size_t kNamed = 8;
  std::vector<uint32_t> found;
  size_t more = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A surrogate pair is joined below: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600, and
    // the extra step of i skips the second half.
    uint32_t c = text[i];
    if (c <= 0xFF) continue;
    // A pair of surrogates is one character.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
    if (std::find(found.begin(), found.end(), c) != found.end()) continue;
    if (found.size() < kNamed) found.push_back(c);
    else ++more;
  }
  // Empty means the text can be saved. Callers test for that, and an empty prompt would not count
  // as a failure in qzDataExchange.
  if (found.empty()) return {};
  // Each with its number, as some show as nothing at all.
  qzWideString prompt = u"A mission file cannot hold these characters: ";
  for (size_t i = 0; i < found.size(); ++i) {
    const uint32_t c = found[i];
    if (i > 0) prompt += u", ";
    // Splits a joined character again: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00. A
    // lone surrogate half takes neither branch and is named by its number only.
    if (c >= 0x10000) {
      prompt += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      prompt += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      prompt += u' ';
    } else if (c < 0xD800 || c >= 0xE000) {
      prompt += static_cast<char16_t>(c);
      prompt += u' ';
    }
    char number[16];
    std::snprintf(number, sizeof number, "(U+%04X)", static_cast<unsigned>(c));
    prompt += WideFromNarrow(number);
  }
  if (more > 0) prompt += WideFromNarrow((" and " + std::to_string(more) + " more").c_str());
  prompt += u". Please replace them.";
  return prompt;
}

// Both lists grow together, so each entry has its selection flag.
int32_t qzEditControl::AddString(const qzWideString& item) {
  items.push_back(item);
  selected.push_back(0);
  return static_cast<int32_t>(items.size()) - 1;
}

void qzEditControl::SetCurSel(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) {
    // The text is cleared along with the choice, so no entry's text stays on show with nothing
    // chosen.
    selection = -1;
    text.clear();
    return;
  }
  selection = index;
  text = items[static_cast<size_t>(index)];
}

void qzEditControl::SetSel(int32_t index, bool select) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
  // items can be filled without AddString, so the flags are brought to the same length before one
  // is set.
  selected.resize(items.size(), 0);
  selected[static_cast<size_t>(index)] = select ? 1 : 0;
}

std::vector<int32_t> qzEditControl::GetSelItems() const {
  std::vector<int32_t> out;
  for (size_t i = 0; i < selected.size() && i < items.size(); ++i)
    if (selected[i]) out.push_back(static_cast<int32_t>(i));
  return out;
}

void DDX_Slider(qzDataExchange& dx, int32_t id, int32_t& position) {
  qzEditControl* control = dx.Control(id);
  if (!control) return;
  if (dx.saveAndValidate) {
    position = control->selection;
    return;
  }
  // A position of 130 is shown as 100, and 100 is what a later read stores.
  control->selection = std::clamp(position, 0, 100);
}

qzEditControl* qzDataExchange::Control(int32_t id) { return Failed() ? nullptr : dialog.Control(id); }

void DDX_Text(qzDataExchange& dx, int32_t id, int32_t& value) {
  qzEditControl* control = dx.Control(id);
  if (!control) return;
  if (!dx.saveAndValidate) {
    control->text = WideFromNarrow(std::to_string(value).c_str());
    return;
  }
  // On failure the member keeps its previous value, as the parser has not touched it.
  if (!ParseInteger(control->text, value)) dx.Fail(kPromptInteger);
}

void DDX_Text(qzDataExchange& dx, int32_t id, float& value) {
  qzEditControl* control = dx.Control(id);
  if (!control) return;
  if (!dx.saveAndValidate) {
    control->text = FloatText(value);
    return;
  }
  if (!ParseFloat(control->text, value)) dx.Fail(kPromptNumber);
}

void DDX_Text(qzDataExchange& dx, int32_t id, qzWideString& value) {
  qzEditControl* control = dx.Control(id);
  if (!control) return;
  if (!dx.saveAndValidate) {
    control->text = value;
    return;
  }
  // Saved, such a text would come back as other characters.
  const qzWideString refused = UnsavableTextPrompt(control->text);
  if (refused.empty()) value = control->text;
  else dx.Fail(refused);
}

// Any nonzero value shows as checked, so a 5 reads back as 1.
void DDX_Check(qzDataExchange& dx, int32_t id, int32_t& value) {
  qzEditControl* control = dx.Control(id);
  if (!control) return;
  if (dx.saveAndValidate) value = control->check;
  else control->check = value ? 1 : 0;
}

void DDX_CBString(qzDataExchange& dx, int32_t id, qzWideString& value) {
  qzEditControl* control = dx.Control(id);
  if (!control) return;
  if (dx.saveAndValidate) {
    const qzWideString refused = UnsavableTextPrompt(control->text);
    if (refused.empty()) value = control->text;
    else dx.Fail(refused);
    return;
  }
  // SetCurSel shows the entry's whole text, so a shortened value or one in other case reads back
  // as the full entry. An empty value takes the first entry.
  for (size_t i = 0; i < control->items.size(); ++i) {
    if (StartsWithIgnoreCase(control->items[i], value)) {
      control->SetCurSel(static_cast<int32_t>(i));
      return;
    }
  }
  control->selection = -1;
  // A drop list can show only its entries, so an unmatched value leaves it blank; other combos
  // show the value as typed text.
  control->text = control->kind == qzEditControlKind::DropListCombo ? qzWideString() : value;
}

void DDX_CBIndex(qzDataExchange& dx, int32_t id, int32_t& index) {
  qzEditControl* control = dx.Control(id);
  if (!control) return;
  if (!dx.saveAndValidate) {
    control->SetCurSel(index);
    return;
  }
  // A valid choice wins over the text. Otherwise the text must equal an entry exactly, case
  // included, unlike the prefix match of DDX_CBString.
  if (control->selection >= 0 && static_cast<size_t>(control->selection) < control->items.size()) {
    index = control->selection;
    return;
  }
  index = -1;
  for (size_t i = 0; i < control->items.size(); ++i) {
    if (control->items[i] == control->text) {
      index = static_cast<int32_t>(i);
      return;
    }
  }
}

// The description is kept by reference and must outlive the dialog. The default interface serves
// for prompts until DoModal names another.
qzEditDialog::qzEditDialog(const qzEditDialogSpec& spec) : spec_(spec), ui_(&qzEditorUi()) {
  controls.reserve(spec.controls.size());
  for (const qzEditControlSpec& c : spec.controls) {
    qzEditControl control;
    control.id = c.id;
    control.kind = c.kind;
    control.label = c.label ? c.label : u"";
    for (const char16_t* item : c.items) control.AddString(item);
    controls.push_back(std::move(control));
  }
}

int32_t qzEditDialog::DoModal(qzEditUi& ui) {
  ui_ = &ui;
  // Reset before the run, so the same object can be shown again and reports cancel until EndDialog
  // says otherwise.
  ended_ = false;
  result_ = kIdCancel;
  return ui.RunDialog(*this);
}

bool qzEditDialog::OnInitDialog() {
  // An override that fills a combo's entries has to do so before this step, since the exchanges
  // choose among the entries already there.
  UpdateData(false);
  return true;
}

void qzEditDialog::OnOK() {
  if (UpdateData(true)) EndDialog(kIdOk);
}

void qzEditDialog::OnCancel() { EndDialog(kIdCancel); }

bool qzEditDialog::UpdateData(bool saveAndValidate) {
  qzDataExchange dx(*this, saveAndValidate);
  DoDataExchange(dx);
  if (!dx.Failed()) return true;
  ui_->ShowMessage(dx.prompt, kEditorTitle, kBoxOk | kBoxIconWarning);
  return false;
}

// Only records the state that Ended and Result report; the controls remain usable afterwards.
void qzEditDialog::EndDialog(int32_t result) {
  ended_ = true;
  result_ = result;
}

qzEditControl* qzEditDialog::Control(int32_t id) {
  // Frames and static texts share this number, so a search for it would return whichever comes
  // first.
  if (id == kNoControlId) return nullptr;
  // The result points into the controls vector, so adding a control may leave it dangling.
  for (qzEditControl& control : controls)
    if (control.id == id) return &control;
  return nullptr;
}
