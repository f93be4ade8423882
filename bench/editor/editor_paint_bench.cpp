// Painting a mission of 2,000 time triggers, linked as a tree from the root
// and laid out on a grid, into a wxMemoryDC: the canvas's drawing through the
// wx painter, against the same wxDC calls made in a plain loop over what that
// painting called, with the fonts, pens, brushes and texts made beforehand
// (counter "vs_plain_dc": the median ratio of alternating rounds, goal within
// 1.3x; "painter_ms" and "plain_ms" are the rounds' medians).
// wx draws only once GTK has a display: without DISPLAY the benchmark starts
// a virtual X server of its own for its run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/dcmemory.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/support/rounds.h"
#include "editor/edit_canvas.h"
#include "editor/editor_document.h"
#include "editor/tool_table.h"
#include "editor/wx_painter.h"
#include "multiplayer/net/net_host_node.h"

namespace {

constexpr int kNodes = 2000;
constexpr int kColumns = 50;
constexpr int kRounds = 15;
constexpr int kTimeTriggerTool = 8;

// One wx call of the painting, as the plain loop replays it.
struct Call {
  enum Kind { kScale, kClip, kRectangle, kText, kLine, kExtent } kind;
  int32_t a = 0, b = 0, c = 0, d = 0;  // a rectangle, a line's ends, a text's place
  int32_t object = 0;                  // the brush, pen, font or text by number
  int32_t font = 0;                    // a text's font
  bool flag = false;                   // clipped; a rectangle's transparent pen
  double sx = 1.0, sy = 1.0;
};

// What the wx painter would call, recorded: boxes and clips worked out by
// the same base, and the objects it makes numbered once each.
class CallRecorder : public qzBoxPainter {
 public:
  void SetMapping(qzEditPoint window, qzEditPoint viewport) override {
    if (window.x == 0 || window.y == 0) return;
    Call call{Call::kScale};
    call.sx = static_cast<double>(viewport.x) / window.x;
    call.sy = static_cast<double>(viewport.y) / window.y;
    calls.push_back(call);
  }
  void Text(int32_t x, int32_t y, const qzWideString& text, const qzEditFont& font, qzColorRef colour) override {
    Call call{Call::kText};
    call.a = x;
    call.b = y;
    call.c = static_cast<int32_t>(colour);
    call.font = Font(font);
    call.object = static_cast<int32_t>(texts.size());
    texts.push_back(wxString::FromUTF8(qzWideToUtf8(text)));
    calls.push_back(call);
  }
  void Line(qzEditPoint from, qzEditPoint to, const qzEditPen& pen) override {
    const auto key = std::make_pair(pen.colour, std::max(1, pen.width));
    auto found = penIndex_.find(key);
    if (found == penIndex_.end()) {
      found = penIndex_.emplace(key, static_cast<int32_t>(pens.size())).first;
      pens.emplace_back(qzWxPainter::Colour(pen.colour), key.second);
    }
    Call call{Call::kLine};
    call.a = from.x;
    call.b = from.y;
    call.c = to.x;
    call.d = to.y;
    call.object = found->second;
    calls.push_back(call);
  }
  int32_t TextHeight(const qzEditFont& font) override {
    Call call{Call::kExtent};
    call.font = Font(font);
    calls.push_back(call);
    return height;
  }

  std::vector<Call> calls;
  std::vector<wxBrush> brushes;
  std::vector<wxPen> pens;
  std::vector<wxFont> fonts;
  std::vector<wxString> texts;
  int32_t height = 16;  // what the painter measured, so both lay the boxes out alike

 private:
  void ClipTo(const qzDeviceBox* box) override {
    Call call{Call::kClip};
    call.flag = box != nullptr;
    if (box) {
      call.a = box->x;
      call.b = box->y;
      call.c = box->width;
      call.d = box->height;
    }
    calls.push_back(call);
  }
  void DrawBox(const qzDeviceBox& box, bool outlined, bool filled, qzColorRef fill) override {
    Call call{Call::kRectangle};
    call.a = box.x;
    call.b = box.y;
    call.c = box.width;
    call.d = box.height;
    call.object = filled ? Brush(fill) : -1;
    call.flag = !outlined;
    calls.push_back(call);
  }
  int32_t Brush(qzColorRef colour) {
    auto found = brushIndex_.find(colour);
    if (found == brushIndex_.end()) {
      found = brushIndex_.emplace(colour, static_cast<int32_t>(brushes.size())).first;
      brushes.emplace_back(qzWxPainter::Colour(colour));
    }
    return found->second;
  }
  int32_t Font(const qzEditFont& font) {
    const auto key =
        std::make_tuple(qzWideString(font.face), font.height, font.weight, font.italic, font.underline, font.strikeOut);
    auto found = fontIndex_.find(key);
    if (found == fontIndex_.end()) {
      found = fontIndex_.emplace(key, static_cast<int32_t>(fonts.size())).first;
      fonts.push_back(qzWxPainter::Font(font));
    }
    return found->second;
  }

  std::map<qzColorRef, int32_t> brushIndex_;
  std::map<std::pair<qzColorRef, int32_t>, int32_t> penIndex_;
  std::map<std::tuple<qzWideString, int32_t, int32_t, uint8_t, uint8_t, uint8_t>, int32_t> fontIndex_;
};

// The recorded calls made on the context one after the other.
void PlainLoop(wxDC& dc, const CallRecorder& r) {
  wxCoord w = 0, h = 0;
  for (const Call& call : r.calls) {
    switch (call.kind) {
      case Call::kScale: dc.SetUserScale(call.sx, call.sy); break;
      case Call::kClip:
        dc.DestroyClippingRegion();
        if (call.flag) dc.SetClippingRegion(call.a, call.b, call.c, call.d);
        break;
      case Call::kRectangle:
        dc.SetPen(call.flag ? *wxTRANSPARENT_PEN : *wxBLACK_PEN);
        dc.SetBrush(call.object < 0 ? *wxTRANSPARENT_BRUSH : r.brushes[static_cast<size_t>(call.object)]);
        dc.DrawRectangle(call.a, call.b, call.c, call.d);
        break;
      case Call::kText:
        dc.SetFont(r.fonts[static_cast<size_t>(call.font)]);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextForeground(qzWxPainter::Colour(static_cast<qzColorRef>(call.c)));
        dc.DrawText(r.texts[static_cast<size_t>(call.object)], call.a, call.b);
        break;
      case Call::kLine:
        dc.SetPen(r.pens[static_cast<size_t>(call.object)]);
        dc.DrawLine(call.a, call.b, call.c, call.d);
        break;
      case Call::kExtent:
        dc.SetFont(r.fonts[static_cast<size_t>(call.font)]);
        dc.GetTextExtent("Xg", &w, &h);
        break;
    }
  }
  dc.DestroyClippingRegion();
}

// The root and the triggers, each targeting up to three children.
void BuildDocument(CVantoralEditorDoc& document) {
  BuildToolTable();
  document.OnNewDocument();
  std::vector<qzEditLabelNode*> nodes;
  for (int i = 0; i < kNodes; ++i) {
    qzEditLabelNode* node = ToolFactory(kTimeTriggerTool)->CreateNew();
    const int32_t x = (i % kColumns) * 200, y = 200 + (i / kColumns) * 80;
    node->SetRect({x, y, x + 150, y + 37});
    document.AddNode(node);
    nodes.push_back(node);
  }
  document.root->AddLink(nodes[0], kLinkNormal);
  for (int i = 0; i < kNodes; ++i)
    for (int child = 3 * i + 1; child <= 3 * i + 3 && child < kNodes; ++child)
      nodes[static_cast<size_t>(i)]->AddLink(nodes[static_cast<size_t>(child)], kLinkNormal);
}

void PaintDocument(benchmark::State& state) {
  CVantoralEditorDoc document;
  BuildDocument(document);
  qzEditToolChoice palette;
  qzEditCanvas canvas(palette, nullptr);
  canvas.OnInitialUpdate(&document);
  if (document.nodes.size() != static_cast<size_t>(kNodes + 1)) state.SkipWithError("not every node placed");

  wxBitmap bitmap(1024, 768, 24);
  wxMemoryDC dc(bitmap);
  CallRecorder recorded;
  {
    qzWxPainter measuring(dc);
    recorded.height = measuring.TextHeight(qzEditFont{});
  }
  canvas.OnDraw(recorded);
  // Each painting starts from an unscaled context, as a window's paint does.
  const auto painted = [&] {
    dc.SetUserScale(1.0, 1.0);
    qzWxPainter painter(dc);
    canvas.OnDraw(painter);
  };
  const auto plain = [&] {
    dc.SetUserScale(1.0, 1.0);
    PlainLoop(dc, recorded);
  };
  std::vector<double> ratios, painterTimes, plainTimes;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const double a = benchrounds::SecondsOf(painted, 1);
      const double b = benchrounds::SecondsOf(plain, 1);
      ratios.push_back(a / b);
      painterTimes.push_back(a * 1000.0);
      plainTimes.push_back(b * 1000.0);
    }
  }
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  state.counters["vs_plain_dc"] = median(ratios);
  state.counters["painter_ms"] = median(painterTimes);
  state.counters["plain_ms"] = median(plainTimes);
  state.counters["dc_calls"] = static_cast<double>(recorded.calls.size());
  dc.SelectObject(wxNullBitmap);
}
BENCHMARK(PaintDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

// A virtual X server of the benchmark's own (Xvfb picks a free display and
// names it on a pipe); 0 when one was not needed or did not start.
pid_t StartDisplay() {
  if (std::getenv("DISPLAY")) return 0;
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 3);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (pid < 0 || number.empty()) {
    if (pid > 0) waitpid(pid, nullptr, 0);
    return 0;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const pid_t display = StartDisplay();
  int status = 1;
  wxApp::SetInstance(new wxApp);
  int wxArgc = 1;
  if (wxEntryStart(wxArgc, argv)) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    status = 0;
  } else {
    std::fprintf(stderr, "bench_editor_paint: no display for wx\n");
  }
  if (display > 0) {
    kill(display, SIGTERM);
    waitpid(display, nullptr, 0);
  }
  return status;
}
