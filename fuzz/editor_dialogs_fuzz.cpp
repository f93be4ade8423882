// Node property dialogs driven by arbitrary bytes (the editor alone, no game
// session): a node of a palette tool is placed, its settings are opened again
// and again, each control gets a text, a tick, an entry or a position from the
// input, and the dialog is confirmed or cancelled; the values are parsed or
// refused. The mission is then saved and opened again. An input that is a
// mission file first opens the dialogs of the nodes it holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor/edit_dialog.h"
#include "editor/edit_node.h"
#include "editor/editor_document.h"
#include "editor/editor_state.h"
#include "editor/tool_table.h"
#include "engine/files/write_stream.h"
#include "fuzz/fuzz_input_file.h"
#include "multiplayer/net/net_host_node.h"
#include "script/serialize.h"

namespace {

// Texts a person may type: numbers in and out of range, words, list entries.
const char16_t* const kTexts[] = {u"",      u"0",     u"-1",         u"1",           u"255",           u"128",
                                  u"1e+39", u"nan",   u"2147483648", u"-2147483649", u"0.375",         u"abc",
                                  u"!=",    u"==",    u"%",          u"Map",         u"Hit",           u"Stand Fire",
                                  u"Tank",  u"  7  ", u"1.5e3",      u"\r\n",        u"Vehicles\\Bus", u"\xFFFF"};

class ByteUi : public qzEditUi {
 public:
  ByteUi(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int32_t RunDialog(qzEditDialog& dialog) override {
    dialog.OnInitDialog();
    // A few rounds of typing and OK, since OK may be refused and stay open.
    for (int round = 0; round < 3 && !dialog.Ended(); ++round) {
      for (qzEditControl& control : dialog.controls) {
        const uint8_t b = Byte();
        if (b % 4 == 0) continue;
        switch (control.kind) {
          case qzEditControlKind::CheckBox:
          case qzEditControlKind::RadioButton: control.check = b & 1; break;
          case qzEditControlKind::Slider: control.selection = static_cast<int8_t>(Byte()); break;
          case qzEditControlKind::DropDownCombo:
          case qzEditControlKind::DropListCombo:
          case qzEditControlKind::ListBox:
            if (b & 1) control.SetCurSel(static_cast<int8_t>(Byte()));
            else control.text = kTexts[Byte() % (sizeof kTexts / sizeof kTexts[0])];
            break;
          default: control.text = kTexts[Byte() % (sizeof kTexts / sizeof kTexts[0])]; break;
        }
      }
      if (Byte() & 1) dialog.OnOK();
      else dialog.OnCancel();
    }
    if (!dialog.Ended()) dialog.OnCancel();
    return dialog.Result();
  }
  int32_t ShowMessage(const qzWideString&, const qzWideString&, uint32_t) override { return kIdOk; }
  void Beep(uint32_t) override {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  bool Empty() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  BuildToolTable();
  ByteUi ui(data, size);
  g_editorPedTypes = {u"Granny", u"Cop"};
  FuzzInputFile& file = FuzzInputFile::Registered(u"Scripts\\Dialogs.qzScript");
  // An input that is a mission file is opened, and its nodes' dialogs show
  // what the file holds (the same bytes then drive the typing).
  if (size >= 3 && std::memcmp(data, "QZ2", 3) == 0) {
    file.Serve(data, size);
    CVantoralEditorDoc loaded;
    loaded.OnOpenDocument(file.Name());
    size_t opened = 0;
    for (qzEditLabelNode* node : loaded.nodes) {
      if (opened++ == 16) break;
      node->EditSettings(ui);
    }
  }
  std::vector<uint8_t> saved;
  {
    CVantoralEditorDoc document;
    document.OnNewDocument();
    std::vector<int32_t> ids;
    for (int nodes = 0; nodes < 4 && !ui.Empty(); ++nodes) {
      qzEditNodeFactory* factory = ToolFactory(ui.Byte() % kToolCount);
      if (!factory) continue;
      qzEditLabelNode* node = factory->CreateNew();
      node->SetRect({0, 0, 150, 40});
      document.AddNode(node);
      ids.push_back(node->EntityId());
      for (int edits = ui.Byte() % 3 + 1; edits > 0; --edits) node->EditSettings(ui);
    }
    if (!ids.empty()) {
      qzMemoryWriteStream out;
      qzSerializeSave writer;
      writer.scene = document.scene.get();
      writer.SaveStream(out, ids);
      saved = out.Bytes();
    }
  }
  if (!saved.empty()) {
    file.Serve(saved.data(), saved.size());
    CVantoralEditorDoc again;
    again.OnOpenDocument(file.Name());
  }
  return 0;
}
