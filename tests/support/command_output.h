// Runs shell commands for tests: the description tools, python peers and
// command-line oracles the tests compare against.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

// Appends what the command prints on its standard output to out; true when
// it could be started and exited with 0.
inline bool ReadCommandOutput(const std::string& command, std::string* out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
  return pclose(pipe) == 0;
}

// The command's standard output; a test failure when it does not succeed.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  EXPECT_TRUE(ReadCommandOutput(command, &out)) << command;
  return out;
}

// The "name=value" words of a printed line, by name.
inline std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream in(line);
  for (std::string pair; in >> pair;) {
    const size_t equals = pair.find('=');
    if (equals != std::string::npos) fields[pair.substr(0, equals)] = pair.substr(equals + 1);
  }
  return fields;
}
