// What the nine world-loading stages share: the refusal of a file that does
// not hold what it claims, and the batch rule of the stages that read lists.
#pragma once

#include <cstdint>

class qzWorldFileReader;
class qzWorldScene;

// Logs "%s is not a valid world" and a line naming the section and record
// that ends with the stream's reason and offset, drops the stream (later
// stages read nothing) and returns 1.0.
float RefuseWorld(qzWorldScene& scene, const char* section, int32_t record, qzWorldFileReader& reader);

// Reads up to batch records of a list of count through read(index), which
// returns false after refusing the file. The step counter is one more than
// the records read so far (step 0 read the count). After a full batch the
// stage goes on and returns full(); the call that reaches the end inside a
// batch (or finds nothing left) runs final() and returns 1.0.
template <class Read, class Full, class Final>
float LoadBatch(int32_t* step, int32_t count, int32_t batch, Read read, Full full, Final final) {
  int32_t done = 0;
  while (done < batch && *step - 1 < count) {
    if (!read(*step - 1)) return 1.0f;
    ++*step;
    ++done;
  }
  if (done == batch) return full();
  final();
  return 1.0f;
}

// The usual progress after a full batch: counter / count x 0.9.
inline float BatchProgress(int32_t step, int32_t count) {
  return static_cast<float>(step) / static_cast<float>(count) * 0.9f;
}
