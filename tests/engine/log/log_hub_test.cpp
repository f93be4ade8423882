/*
 * Sends lines through a qzLogHub and checks which outputs receive them, first with outputs that
 * keep lines in memory and then with RTF files on disk. A line passes from a log call through the
 * hub's level check to each attached output, or is kept by the hub while it has had no output. The
 * hub deletes the outputs it still holds when it is destroyed, so tests that attach a stack object
 * must remove it first. The RTF tests compare either the exact bytes or the text that unrtf reads
 * back.
 */
#include "engine/log/log_hub.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/file_console.h"
#include "tests/support/temp_dir.h"

namespace {

class Capture : public qzConsoleOutput {
 public:
  explicit Capture(int level) : level0_(level) {}
  void Print(const qzWideString& line) override { lines.push_back(qzWideToUtf8(line)); }
  std::vector<std::string> lines;
  int level0_;
};

// Output of `unrtf --text`, without its comment header.
std::string UnrtfText(const std::string& path) {
  // The single quotes keep the shell from splitting a path that contains spaces.
  const std::string command = "unrtf --text '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "<unrtf failed>";
  std::string all;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) all.append(buffer, n);
  // A non-zero exit status gives the marker text instead of partial output, so the caller's
  // comparison fails visibly.
  if (pclose(pipe) != 0) return "<unrtf failed>";
  std::string text;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    // A last line without a newline ends at the end of the text; pos then becomes size + 1 and the
    // loop stops.
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(pos, end - pos);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (line.rfind("###", 0) != 0 && line.rfind("-----", 0) != 0) text += line + "\n";
    pos = end + 1;
  }
  while (!text.empty() && text.front() == '\n') text.erase(text.begin());
  return text;
}

}  // namespace

TEST(LogHub, LevelsGateEachOutput) {
  qzLogHub hub;
  auto* low = new Capture(0);
  auto* high = new Capture(0);
  hub.AddOutput(low);
  hub.AddOutput(high);
  EXPECT_EQ(hub.Level(), 0);
  // Only high is raised, so low stays at 0 and takes just the first of the four lines below.
  high->SetLevel(3);
  EXPECT_EQ(hub.Level(), 3) << "an output's level raises the hub's";

  ConsolePrintf(&hub, "zero %d", 0);
  LogWarning(&hub, "one");
  LogNotice(&hub, "two");
  LogVerbose(&hub, "three");
  EXPECT_EQ(low->lines, (std::vector<std::string>{"zero 0"}));
  EXPECT_EQ(high->lines, (std::vector<std::string>{"zero 0", "one", "two", "three"}));

  hub.SetLevel(2);
  LogVerbose(&hub, "verbose at 2");
  EXPECT_EQ(high->lines.size(), 4u) << "at level 2, verbose lines reach no output";
  // Setting the hub's level reaches the outputs too: low, which refused levels 1 to 3 above, now
  // takes a verbose line.
  hub.SetLevel(3);
  LogVerbose(&hub, "verbose at 3");
  EXPECT_EQ(low->lines.back(), "verbose at 3");
  EXPECT_EQ(high->lines.back(), "verbose at 3");

  // Removing hands ownership back to the test. The delete must come second, or the hub would hold
  // a dangling pointer.
  hub.RemoveOutput(low);
  delete low;
  hub.SetLevel(-1);
  LogWarning(&hub, "dropped");
  EXPECT_EQ(high->lines.back(), "verbose at 3");
  // The hub deletes what it still holds.
}

TEST(LogHub, RemovingAllOutputsLeavesLevelZero) {
  qzLogHub hub;
  Capture output(0);
  hub.AddOutput(&output);
  output.SetLevel(2);
  EXPECT_EQ(hub.Level(), 2);
  // The output lives on the stack, so it has to leave the hub before the hub's destructor can
  // delete it.
  hub.RemoveOutput(&output);
  hub.RecomputeLevel();
  EXPECT_EQ(hub.Level(), 0);
  ConsolePrintf(&hub, "nobody listens");
  EXPECT_TRUE(output.lines.empty());
}

TEST(LogHub, LinesLoggedBeforeAnyOutputReachTheOutputsAttachedFirst) {
  // The archive and the language file are read before the consoles exist:
  // their lines must still reach the consoles once they are attached.
  qzLogHub hub;
  // The level is raised before logging so that the warning and the verbose line are kept as well.
  hub.SetLevel(3);
  LogWarning(&hub, "early warning");
  LogVerbose(&hub, "early detail");
  // Counting starts at 2 because two lines are already logged, so "early i" is line i counted from
  // 0. Ten lines more than the bound are logged, and the last one kept is number kKeptLines - 1.
  for (size_t i = 2; i < qzLogHub::kKeptLines + 10; ++i) ConsolePrintf(&hub, "early %d", static_cast<int>(i));
  Capture screen(0), file(0);
  hub.AddOutput(&screen);
  hub.AddOutput(&file);
  // Both outputs must hold the same lines: attaching the first does not use up what the hub kept.
  for (Capture* output : {&screen, &file}) {
    ASSERT_EQ(output->lines.size(), qzLogHub::kKeptLines) << "kept up to the bound, the first ones";
    EXPECT_EQ(output->lines[0], "early warning");
    EXPECT_EQ(output->lines[1], "early detail") << "at the level each output has";
    EXPECT_EQ(output->lines.back(), "early " + std::to_string(qzLogHub::kKeptLines - 1));
  }
  // This first line delivered to attached outputs ends the handing on, which is why the output
  // attached next starts empty.
  ConsolePrintf(&hub, "now");
  EXPECT_EQ(screen.lines.back(), "now");
  Capture later(3);
  hub.AddOutput(&later);
  EXPECT_TRUE(later.lines.empty()) << "once lines reach outputs, nothing old is handed on";
  hub.RemoveOutput(&later);
  hub.RemoveOutput(&file);
  hub.RemoveOutput(&screen);

  qzLogHub quiet;
  ConsolePrintf(&quiet, "kept");
  Capture low(0);
  low.SetLevel(0);
  quiet.AddOutput(&low);
  LogWarning(&quiet, "a warning for outputs at level 1");
  EXPECT_EQ(low.lines, std::vector<std::string>{"kept"});
  quiet.RemoveOutput(&low);
}

TEST(FileConsole, WritesColouredRtfParagraphs) {
  TempDir dir;
  const std::string path = dir.File("Console.RTF");
  qzLogHub hub;
  hub.AddOutput(new qzFileConsole(qzWideFromUtf8(path)));
  // The colour table opens with an empty entry 0, the reader's default colour, so red is 1 and
  // black is 7, matching the digits after a caret.
  const std::string header =
      "{\\rtf1\r\n{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red255\\green255\\blue0;"
      "\\red0\\green0\\blue255;\\red0\\green255\\blue255;\\red255\\green0\\blue255;\\red0\\green0\\blue0;}\r\n";
  EXPECT_EQ(ReadFileBytes(path), header + "}\r\n");

  // The file is read while the console is still open, so the closing brace must follow every line
  // and be overwritten by the next. ^1 becomes \cf1 and ^7 becomes \cf7; of the two spaces after
  // \cf7, the first ends the control word and the second is text.
  ConsolePrintf(&hub, "Texture ^1%s^7 not found!", u"Sky.QZT");
  EXPECT_EQ(ReadFileBytes(path), header + "\\cf0 Texture \\cf1 Sky.QZT\\cf7  not found!\\par\r\n}\r\n");
}

TEST(FileConsole, StaysValidRtfWhateverIsLogged) {
  // Braces used to be written as they stand, which broke the document; they
  // are escaped now, and a caret before a character that is no colour writes
  // nothing.
  struct Case {
    const char* logged;
    const char* text;  // what a reader of the document sees
  };
  const Case cases[] = {
      {"plain line", "plain line"},
      {"^1red^7 normal", "red normal"},
      {"two ^^ carets", "two ^ carets"},
      {"path C:\\Games\\Corvantis", "path C:\\Games\\Corvantis"},
      {"braces {in} text }{", "braces {in} text }{"},
      {"caret ^xand ^9drop", "caret and drop"},
      {"trailing caret ^", "trailing caret ^"},
  };
  TempDir dir;
  const std::string path = dir.File("Console.RTF");
  {
    // The inner scope destroys the hub, and the file console with it, before unrtf opens the file.
    qzLogHub hub;
    hub.AddOutput(new qzFileConsole(qzWideFromUtf8(path)));
    // %hs takes a narrow string, whereas the %s in the test above is given a wide one.
    for (const Case& c : cases) ConsolePrintf(&hub, "%hs", c.logged);
  }
  std::string expected;
  for (const Case& c : cases) expected += std::string(c.text) + "\n";
  EXPECT_EQ(UnrtfText(path), expected);
}
