// The ".QZV" visibility file: reading every version the compiler ever wrote
// (untrusted: every count is held against the bytes left and the grid the
// world's box gives), and writing version 3, optionally merged with each
// interior cell's neighbours.
#include <algorithm>
#include <memory>

#include "engine/files/file_system.h"
#include "engine/files/read_stream.h"
#include "engine/files/write_stream.h"
#include "engine/log/log_hub.h"
#include "world/environment/visibility.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kCurrentVersion = 3;
// Six floats of 4 bytes. ReadBox and WriteBox must keep the same order of fields.
constexpr int32_t kBoxBytes = 24;

qzBox ReadBox(qzReadStream& s) {
  qzBox box;
  box.centre.x = s.ReadFloat();
  box.centre.y = s.ReadFloat();
  box.centre.z = s.ReadFloat();
  box.halfExtents.x = s.ReadFloat();
  box.halfExtents.y = s.ReadFloat();
  box.halfExtents.z = s.ReadFloat();
  return box;
}

void WriteBox(qzWriteStream& s, const qzBox& box) {
  s.WriteFloat(box.centre.x);
  s.WriteFloat(box.centre.y);
  s.WriteFloat(box.centre.z);
  s.WriteFloat(box.halfExtents.x);
  s.WriteFloat(box.halfExtents.y);
  s.WriteFloat(box.halfExtents.z);
}

// A count of records of recordBytes each that the rest of the file can hold.
bool ReadCount(qzReadStream& s, int32_t recordBytes, const char* what, int32_t& count) {
  count = s.ReadInt();
  if (s.Overrun()) return false;
  // Checked before the caller allocates for the count: with 1000 bytes left, 40 records of 28
  // bytes need 1120 and are refused. The product is taken in 64 bits because a large count would
  // overflow 32.
  if (count < 0 || static_cast<int64_t>(count) * recordBytes > s.Remaining())
    return s.Refuse("%hs count %d does not fit in the %d bytes left", what, count, s.Remaining());
  return true;
}

// Gives null when there is no scene to search, or when the ID is 0 or does not fit in 32 bits,
// which the shift in ReadCells can bring about. The range is checked before the narrowing cast.
qzEntity* FindEntity(int64_t id) {
  if (id == 0 || id < INT32_MIN || id > INT32_MAX || !g_gameSession || !g_gameSession->Scene()) return nullptr;
  return g_gameSession->Scene()->FindEntity(static_cast<int32_t>(id));
}

// Filled apart from the visibility set, so a file refused halfway leaves the set as it was.
struct ReadResult {
  std::vector<qzVisibilityCell> cells;
  int32_t splitCount = 0;
  int32_t cellsX = 0;
  int32_t cellsZ = 0;
  qzBox box;
};

bool ReadCells(qzReadStream& s, int32_t baseEntityId, ReadResult& out) {
  const int32_t version = s.ReadInt();
  if (s.Overrun()) return false;
  if (version < 0 || version > kCurrentVersion) return s.Refuse("unknown version %d", version);
  if (version == 0) ConsolePrintf(g_logHub, "%s is obsolete", s.Name());
  // The grid is the world file's box cut by the file's split count.
  qzBox worldBox;
  if (g_gameSession) worldBox = g_gameSession->World().worldBox;
  out.splitCount = qzVisSplitCount;
  out.box = worldBox;
  int64_t storedBase = 0;
  if (version >= 1) {
    out.splitCount = s.ReadInt();
    const qzBox fileBox = ReadBox(s);
    // The stored box is read in either case to move the stream past it, but it is used only
    // without a session.
    if (!g_gameSession) out.box = fileBox;
  }
  if (version >= 2) storedBase = s.ReadInt();
  // The least a cell can take, with its lists empty: the box and the entity count make 28 bytes,
  // and the path-node count of version 3 makes it 32.
  const int32_t cellBytes = kBoxBytes + 4 + (version >= 3 ? 4 : 0);
  int32_t cellCount = 0;
  if (!ReadCount(s, cellBytes, "cell", cellCount)) return false;
  // The return value is not needed: without a grid both counts are 0, and then only a file with no
  // cells passes the check below.
  qzVisibilityGridSize(out.splitCount, out.box, out.cellsX, out.cellsZ);
  const int64_t expected = static_cast<int64_t>(out.cellsX) * out.cellsZ;
  if (cellCount != expected)
    return s.Refuse("%d cells where split count %d gives %d x %d", cellCount, out.splitCount, out.cellsX, out.cellsZ);
  out.cells.resize(static_cast<size_t>(cellCount));
  for (qzVisibilityCell& cell : out.cells) {
    cell.box = ReadBox(s);
    int32_t count = 0;
    if (!ReadCount(s, 4, "entity", count)) return false;
    cell.entities.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      int64_t id = s.ReadInt();
      // Moves the ID from the base it was written with to the present one: with a stored base of
      // 500 and a base of 1200 now, 507 becomes 1207. The base ID must therefore be set before the
      // file is read.
      if (version >= 2) id = id - storedBase + baseEntityId;
      // An entity that is not found stays in the list as null, which CollectVisible skips.
      cell.entities.push_back(FindEntity(id));
    }
    if (version >= 3) {
      if (!ReadCount(s, 4, "path-node", count)) return false;
      cell.pathNodes.resize(static_cast<size_t>(count));
      for (int32_t& node : cell.pathNodes) node = s.ReadInt();
    }
    if (s.Overrun()) return false;
  }
  return true;
}

}  // namespace

bool qzVisibility::Read(const qzWideString& fileName) {
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(fileName));
  qzReadStream& s = *stream;
  if (s.Size() < 0) return false;  // no file: the caller builds the grid
  ReadResult result;
  if (!s.ReadTag("QZ2", 10) || !ReadCells(s, baseEntityId_, result)) {
    LogWarning(g_logHub, "%s is not a valid visibility file%s", fileName, s.Why());
    return false;
  }
  // Cells, grid size, split count and box change together, because CellAt works out an index into
  // the cells from the other values.
  cells = std::move(result.cells);
  cellsX = result.cellsX;
  cellsZ = result.cellsZ;
  splitCount = result.splitCount;
  worldBox = result.box;
  return true;
}

// A merge changes the cells in memory as well, so unmerged sets must be written first, and a
// second merge would spread entities one cell further.
bool qzVisibility::Write(const qzWideString& fileName, bool merge) {
  if (merge && cellsX > 2 && cellsZ > 2) {
    std::vector<std::vector<qzEntity*>> copies;
    copies.reserve(cells.size());
    // The merge reads these copies and not the lists it adds to; otherwise an entity gained by one
    // cell would pass on to the next and creep across the grid.
    for (const qzVisibilityCell& cell : cells) copies.push_back(cell.entities);
    auto index = [this](int32_t i, int32_t j) { return static_cast<size_t>(i) * static_cast<size_t>(cellsZ) + j; };
    for (int32_t i = 1; i < cellsX - 1; ++i) {
      for (int32_t j = 1; j < cellsZ - 1; ++j) {
        std::vector<qzEntity*>& list = cells[index(i, j)].entities;
        for (int32_t a = i - 1; a <= i + 1; ++a) {
          for (int32_t b = j - 1; b <= j + 1; ++b) {
            if (a == i && b == j) continue;
            for (qzEntity* entity : copies[index(a, b)])
              if (std::find(list.begin(), list.end(), entity) == list.end()) list.push_back(entity);
          }
        }
      }
    }
  }
  qzFileWriteStream s(fileName);
  if (!s.IsOpen()) {
    ConsolePrintf(g_logHub, "Cannot write %s", fileName);
    return false;
  }
  s.Write("QZ2", 3);
  s.WriteInt(kCurrentVersion);
  s.WriteInt(splitCount);
  WriteBox(s, worldBox);
  s.WriteInt(baseEntityId_);
  s.WriteInt(static_cast<int32_t>(cells.size()));
  for (const qzVisibilityCell& cell : cells) {
    WriteBox(s, cell.box);
    s.WriteInt(static_cast<int32_t>(cell.entities.size()));
    for (qzEntity* entity : cell.entities) s.WriteInt(entity ? entity->GetId() : 0);
    s.WriteInt(static_cast<int32_t>(cell.pathNodes.size()));
    for (int32_t node : cell.pathNodes) s.WriteInt(node);
  }
  return true;
}
