// Writes driver body files ("Players\<name>.QZC") of any version: the joint
// entries with the values the version has and, from version 2, the move
// file names. ReadBodyDescription turns the text form make_body reads into
// the fields (see content/characters/Olvek.body).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "characters/player_body.h"

struct qzBodyFileFields {
  int32_t version = 2;
  std::vector<qzJointEntry> joints;  // depth is not stored
  std::vector<qzWideString> moveFiles;
};

std::vector<uint8_t> WriteBodyFile(const qzBodyFileFields& fields);

// Lines of "version V", "joint PARENT CHILD MASS [LOW HIGH]" (a limit in
// degrees, enabled when given) and "move FILE"; '#' starts a comment. False
// with the line and the reason when a line does not read.
bool ReadBodyDescription(const std::string& text, qzBodyFileFields& out, std::string& error);
