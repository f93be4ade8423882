// The Video and Audio pages, the value lists their rows choose from, and the
// row layout every option page shares (front_end.h).
#pragma once

#include <vector>

#include "engine/core/wide_string.h"

class qzMenuScreen;

// Language keys 520, 521.
const std::vector<qzWideString>& TwoWayTexts();
// Builds every list from the language table and the video.
void BuildValueLists();
qzMenuScreen* BuildVideoPage();
qzMenuScreen* BuildAudioPage();
// The pages' rows are about to be deleted.
void ForgetOptionRows();
