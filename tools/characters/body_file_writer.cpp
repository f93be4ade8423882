/*
 * Fills a set of joint entries and move file names from a line-based text and turns such a set
 * into the bytes of a body file. Reading appends to the fields it is given, so joints and files
 * keep the order of the text. Writing follows one fixed order in which the version decides what is
 * put in.
 */
#include "tools/characters/body_file_writer.h"

#include <sstream>

#include "tools/models/byte_writer.h"

std::vector<uint8_t> WriteBodyFile(const qzBodyFileFields& fields) {
  qzByteWriter w;
  w.Magic();
  w.Int(0);
  w.Int(0);
  w.Int(fields.version);
  w.Int(static_cast<int32_t>(fields.joints.size()));
  for (const qzJointEntry& e : fields.joints) {
    w.String(e.parentName);
    w.String(e.childName);
    w.Float(e.mass);
    w.Int(static_cast<int32_t>(e.valueB));
    // Version 0 has no enabled flags, so each of its entries is two integers shorter.
    if (fields.version > 0) w.Int(e.limit1Enabled);
    w.Float(e.limit1Low);
    w.Float(e.limit1High);
    w.Float(e.jointValues[0]);
    w.Float(e.jointValues[1]);
    if (fields.version > 0) w.Int(e.limit2Enabled);
    w.Float(e.limit2Low);
    w.Float(e.limit2High);
    w.Float(e.jointValues[2]);
    w.Float(e.jointValues[3]);
  }
  // Versions 0 and 1 end after the joints, without even a zero count.
  if (fields.version > 1) {
    w.Int(static_cast<int32_t>(fields.moveFiles.size()));
    for (const qzWideString& file : fields.moveFiles) w.String(file);
  }
  return w.Bytes();
}

bool ReadBodyDescription(const std::string& text, qzBodyFileFields& out, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in an error matches the text.
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    if (word == "version") {
      if (!(in >> out.version)) return fail("a version line does not read");
    } else if (word == "joint") {
      std::string parent, child;
      qzJointEntry e;
      if (!(in >> parent >> child >> e.mass)) return fail("a joint line does not read");
      e.parentName = WideFromNarrow(parent.c_str());
      e.childName = WideFromNarrow(child.c_str());
      // The limit is optional: "joint A B 5" leaves it alone, while "joint A B 5 -30 45" enables
      // -30 to 45.
      if (in >> e.limit1Low) {
        if (!(in >> e.limit1High)) return fail("a limit needs its low and high");
        e.limit1Enabled = 1;
      }
      out.joints.push_back(e);
    } else if (word == "move") {
      std::string file;
      if (!(in >> file)) return fail("a move line names no file");
      out.moveFiles.push_back(WideFromNarrow(file.c_str()));
    } else {
      return fail("unknown line " + word);
    }
  }
  return true;
}
