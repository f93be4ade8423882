#include <gtest/gtest.h>

#include "tests/frontend/widgets/toolkit_fixture.h"

namespace {

// The toolkit fixture on the OpenGL device, for what reaches the screen.
class GLToolkitTest : public ToolkitTest {
 protected:
  qzVideo* MakeVideo() override {
    sysKeepGLDriverLoaded();
    int left = 0, top = 0;
    sysGetClientOrigin(window->NativeHandle(), left, top);
    window->clientRect = qzIntRect{left, top, left + Width(), top + Height()};
    return CreateVideo();
  }
};

uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }

// A screen of nested panels, buttons, text boxes and both lists, drawn and
// read back: the frames, the bar, the highlights and the captions land where
// the layout puts them, in their colours.
TEST_F(GLToolkitTest, TheTestScreenDrawsFramesBarsHighlightsAndCaptions) {
  qzNewPanel outer, inner;
  Add(outer, 20, 20, 360, 260);
  outer.SetContentSize(360, 1000);
  outer.AddChild(&inner);
  inner.SetPosition(10, 10);
  inner.SetSize(150, 100);
  inner.image.SetColour(0.2f, 0.2f, 0.2f, 1.0f);

  qzNewButton button;
  outer.AddChild(&button);
  button.SetOwner(&screen->root);
  button.SetPosition(10, 130);
  button.SetSize(120, 100);
  button.image.SetColour(0.3f, 0.3f, 0.3f, 1.0f);
  for (size_t i = 0; i < 3; ++i) button.SetCaption(i, u"Mm");

  qzNewTextField field;
  inner.AddChild(&field);
  field.SetPosition(10, 10);
  field.SetSize(130, 24);
  field.SetText(u"typed");

  qzNewEditBox box;
  Add(box, 20, 300, 300, 24);
  box.label = u"Name";
  box.fieldOffsetX = 60.0f;
  box.SetText(u"Olvek");

  qzNewListBox list;
  Add(list, 420, 20, 300, 200);
  for (int i = 0; i < 10; ++i) list.InsertItem(qzNewListItem(u"item", font, i != 5), -1);
  list.SetSelection(2);

  qzNewColumnList table;
  Add(table, 420, 300, 300, 200);
  for (int i = 0; i < 5; ++i) {
    qzNewColumnRow row(2);
    row.cells[0].text.SetText(u"host");
    row.cells[1].text.SetText(u"3");
    table.AddRow(row);
  }
  table.SetSelection(1);

  MouseTo(799, 599);
  for (int i = 0; i < 3; ++i) Frame();
  std::vector<uint32_t> shot;
  ASSERT_TRUE(video->ReadFrontBuffer(shot));
  ASSERT_EQ(shot.size(), static_cast<size_t>(Width() * Height()));
  SavePicture("toolkit_screen", shot, Width(), Height());
  auto at = [&](int x, int y) { return Rgb(shot[static_cast<size_t>(y) * Width() + x]); };

  EXPECT_EQ(at(19, 150), 0xFFFF00u) << "the panel's yellow border";
  // Inside the border its see-through white image lies over the dark blue
  // screen: the frame is only around the view.
  EXPECT_GT(at(250, 200) & 0xFF, (at(250, 200) >> 16) & 0xFF) << std::hex << at(250, 200) << " bluish, not yellow";
  EXPECT_EQ(at(370, 60), 0x0000FFu) << "the thumb at the top of the track";
  EXPECT_EQ(at(370, 150), 0xFFFF00u) << "the track";
  EXPECT_EQ(at(370, 30), 0x000000u) << "the up arrow";
  EXPECT_EQ(at(419, 120), 0x00FFFFu) << "the list's cyan frame";
  EXPECT_EQ(at(690, 95), 0xFF0000u) << "the highlight under list row 2";
  EXPECT_NE(at(690, 65), 0xFF0000u) << "row 1 is not highlighted";
  EXPECT_EQ(at(700, 345), 0xFF0000u) << "the highlight under table row 1";
  EXPECT_EQ(at(419, 400), 0xFF00FFu) << "the table's magenta frame";
  EXPECT_EQ(at(700, 285), 0xBFBFBFu) << "the header strip";

  // The three captions stack from the button's top, 1.3 line heights apart
  // (truncated), each centred: the first rows of bright ink per caption.
  const int step = static_cast<int>(1.3f * font->Height());
  std::vector<int> inkTops;
  bool inked = false;
  for (int y = 150; y < 250; ++y) {
    int ink = 0;
    for (int x = 40; x < 160; ++x) ink += (at(x, y) & 0xFF) > 230 && ((at(x, y) >> 8) & 0xFF) > 230;
    if (ink > 0 && !inked) inkTops.push_back(y);
    inked = ink > 0;
  }
  ASSERT_EQ(inkTops.size(), 3u);
  EXPECT_EQ(inkTops[1] - inkTops[0], step);
  EXPECT_EQ(inkTops[2] - inkTops[1], step);
  int left = 160, right = 40;
  for (int x = 40; x < 160; ++x)
    if ((at(x, inkTops[0] + 3) & 0xFF) > 230) left = std::min(left, x), right = std::max(right, x);
  EXPECT_NEAR((left + right) / 2.0, 90.0, 3.0) << "centred on the button (x 30 to 150)";
}

}  // namespace
