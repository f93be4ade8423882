/*
 * Routes typed characters into the front text target and tests the keys that accept a choice.
 */
#include "engine/input/input.h"

void qzInput::OnCharacter(char16_t character) {
  if (textTargets.empty()) return;
  qzTextTarget& target = *textTargets.front();
  if (character == 8) {
    // Backspace (8) on empty text must return before pop_back, which requires a character.
    if (target.text.empty()) return;
    target.text.pop_back();
    if (target.count > 0) --target.count;
    const size_t zero = target.text.find(u'\0');
    if (zero != qzWideString::npos) target.text.resize(zero);
    return;
  }
  target.text.push_back(character);
  ++target.count;
}

bool ConfirmKeyPressed(qzInput& input) {
  return input.Pressed(kKeyNumpadEnter) || input.Pressed(kKeyReturn) || input.Pressed(kKeySpace);
}
