// Mission files from arbitrary bytes opened in the mission editor as a
// document (the editor alone, no game session): drawn (through the windows'
// box arithmetic), links picked over a
// grid across the nodes, a rubber band over all of them, a drag, Delete,
// then the mission saved and the saved bytes opened again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/edit_canvas.h"
#include "editor/editor_document.h"
#include "engine/files/write_stream.h"
#include "fuzz/fuzz_input_file.h"
#include "multiplayer/net/net_host_node.h"
#include "script/serialize.h"

namespace {

// Draws nowhere, through the windows' box arithmetic (sizes and clips as
// the wx painter hands them to its context); keeps the numbers so the
// drawing is not thrown away.
class SumPainter : public qzBoxPainter {
 public:
  void SetMapping(qzEditPoint, qzEditPoint) override {}
  void Text(int32_t x, int32_t y, const qzWideString& text, const qzEditFont&, qzColorRef) override {
    sum += static_cast<uint32_t>(x) + static_cast<uint32_t>(y) + text.size();
  }
  void Line(qzEditPoint a, qzEditPoint b, const qzEditPen&) override {
    sum += static_cast<uint32_t>(a.x) + static_cast<uint32_t>(a.y) + static_cast<uint32_t>(b.x) +
           static_cast<uint32_t>(b.y);
  }
  int32_t TextHeight(const qzEditFont& font) override { return font.height; }
  void DrawBox(const qzDeviceBox& box, bool, bool, qzColorRef) override { Add(&box); }
  void ClipTo(const qzDeviceBox* box) override { Add(box); }
  void Add(const qzDeviceBox* b) {
    if (b)
      sum += static_cast<uint32_t>(b->x) + static_cast<uint32_t>(b->y) + static_cast<uint32_t>(b->width) +
             static_cast<uint32_t>(b->height);
  }
  uint64_t sum = 0;
};

constexpr int kGrid = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  FuzzInputFile& file = FuzzInputFile::Registered(u"Scripts\\Fuzz.qzScript");
  file.Serve(data, size);
  std::vector<uint8_t> saved;
  {
    CVantoralEditorDoc document;
    document.OnOpenDocument(file.Name());
    qzEditToolChoice palette;
    qzEditCanvas canvas(palette, nullptr);
    canvas.OnInitialUpdate(&document);
    SumPainter painter;
    canvas.OnDraw(painter);

    int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (qzEditLabelNode* node : document.nodes) {
      const qzEditRect r = node->GetRect();
      left = std::min<int64_t>(left, r.left);
      top = std::min<int64_t>(top, r.top);
      right = std::max<int64_t>(right, r.right);
      bottom = std::max<int64_t>(bottom, r.bottom);
    }
    qzEditSelection& selection = canvas.selection;
    for (int i = 0; i <= kGrid; ++i)
      for (int j = 0; j <= kGrid; ++j)
        selection.PickLinkAt(qzSaturate32(left + (right - left) * i / kGrid),
                             qzSaturate32(top + (bottom - top) * j / kGrid), j % 2 == 0);
    selection.SelectInBand(qzSaturate32(left), qzSaturate32(top), qzSaturate32(right + 1), qzSaturate32(bottom + 1),
                           false);
    if (!document.nodes.empty()) {
      const qzEditPoint from = document.nodes.back()->Centre();
      selection.DragSelected(from.x, from.y, qzSaturate32(from.x + 37LL), qzSaturate32(from.y - 11LL));
    }
    canvas.OnDraw(painter);
    canvas.OnKeyDown(kKeyDelete);
    canvas.OnDraw(painter);
    if (document.root) {
      qzMemoryWriteStream out;
      qzSerializeSave writer;
      writer.scene = document.scene.get();
      std::vector<int32_t> roots{document.root->EntityId()};
      roots.insert(roots.end(), document.OtherRoots().begin(), document.OtherRoots().end());
      writer.SaveStream(out, roots);
      saved = out.Bytes();
    }
    canvas.selection.SetDocument(nullptr);
  }
  if (!saved.empty()) {
    file.Serve(saved.data(), saved.size());
    CVantoralEditorDoc again;
    again.OnOpenDocument(file.Name());
  }
  return 0;
}
