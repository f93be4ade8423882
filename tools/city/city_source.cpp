/*
 * Parses the city's text sources into a qzCitySource. ReadCitySource strips comments, splits each
 * line into words and hands them to ReadLine, which picks the record by its first word and
 * converts the rest through a qzCityLine. That object keeps the first refusal, which goes back to
 * the caller as "file:line: reason" and stops the reading. Records accumulate over several calls
 * on the same qzCitySource, so a second world line or a repeated light is caught across files too.
 * Links are stored as IDs and are not looked up here.
 */
#include "tools/city/city_source.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// One source line split into words, with the reader's place.
class qzCityLine {
 public:
  qzCityLine(std::vector<std::string> words, qzCityPlace place) : words_(std::move(words)), place_(std::move(place)) {}

  const std::string& Keyword() const { return words_[0]; }
  size_t Count() const { return words_.size() - 1; }  // the arguments
  const qzCityPlace& Place() const { return place_; }

  // Refusals keep the first reason.
  bool Fail(const std::string& reason) {
    if (error_.empty()) error_ = place_.Text() + ": " + reason;
    return false;
  }
  const std::string& Error() const { return error_; }

  // The index is not checked, so Arguments must have passed first. A refused word gives 0 and
  // leaves its reason in error_, which lets ReadLine carry on and test once at its end.
  float Number(size_t i) {
    const std::string& word = words_[i];
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(word.c_str(), &end);
    // The test of *end refuses trailing text such as "12m"; infinities and NaN, which strtod
    // accepts, are refused as well.
    if (word.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > 1e7) {
      Fail("\"" + word + "\" is not a number");
      return 0.0f;
    }
    return static_cast<float>(v);
  }
  int32_t Integer(size_t i) {
    const std::string& word = words_[i];
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(word.c_str(), &end, 10);
    // The limit of a million keeps the cast to int32_t lossless; "1.5" fails because strtol stops
    // at the point.
    if (word.empty() || *end != '\0' || errno == ERANGE || v < -1000000 || v > 1000000) {
      Fail("\"" + word + "\" is not a whole number");
      return 0;
    }
    return static_cast<int32_t>(v);
  }
  std::string Name(size_t i) {
    const std::string& word = words_[i];
    for (char c : word) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      if (!ok) {
        Fail("\"" + word + "\" is not a name (letters, digits and '_')");
        return std::string();
      }
    }
    return word;
  }
  // Reads to the end of the line; the list is empty when from is one past the last word, as for a
  // node without links.
  std::vector<int32_t> Integers(size_t from) {
    std::vector<int32_t> out;
    for (size_t i = from; i < words_.size(); ++i) out.push_back(Integer(i));
    return out;
  }
  // Takes any two opposite corners: 10 0 -10 5 becomes -10 0 10 5. The wall normals in Building
  // depend on this order.
  qzCityRect Rect(size_t from) {
    float x1 = Number(from), z1 = Number(from + 1), x2 = Number(from + 2), z2 = Number(from + 3);
    if (x1 > x2) std::swap(x1, x2);
    if (z1 > z2) std::swap(z1, z2);
    if (error_.empty() && (x1 == x2 || z1 == z2)) Fail("the rectangle has no area");
    return {x1, z1, x2, z2};
  }
  qzVector3 Vector(size_t from) { return {Number(from), Number(from + 1), Number(from + 2)}; }

 private:
  std::vector<std::string> words_;  // the keyword first
  qzCityPlace place_;
  std::string error_;
};

// SIZE_MAX as most means no upper limit. A refusal names the range, such as "droppoint takes 3 to
// 4 values, not 2".
bool Arguments(qzCityLine& line, size_t least, size_t most) {
  if (line.Count() >= least && line.Count() <= most) return true;
  std::string want = std::to_string(least);
  if (most != least) want += most == SIZE_MAX ? " or more" : " to " + std::to_string(most);
  return line.Fail(line.Keyword() + " takes " + want + " values, not " + std::to_string(line.Count()));
}

// A refused line may still leave its record in s, since many branches note the failure and push
// anyway; the final test of line.Error() decides the result.
bool ReadLine(qzCityLine& line, qzCitySource& s) {
  const std::string& k = line.Keyword();
  const qzCityPlace& at = line.Place();
  if (k == "world") {
    if (!Arguments(line, 5, 5)) return false;
    if (s.hasWorld) return line.Fail("a second world line (the first is " + s.worldPlace.Text() + ")");
    s.ground = line.Rect(1);
    s.groundY = line.Number(5);
    s.hasWorld = true;
    s.worldPlace = at;
  } else if (k == "road") {
    if (!Arguments(line, 5, 5)) return false;
    s.roads.push_back({line.Name(1), line.Rect(2), at});
  } else if (k == "node" || k == "walk") {
    if (!Arguments(line, 3, SIZE_MAX)) return false;
    qzCityNode n{line.Integer(1), {line.Number(2), 0.0f, line.Number(3)}, 0.0f, line.Integers(4), at};
    if (k == "node" && (n.id < 100 || n.id > 999)) line.Fail("road node IDs have three digits (100 to 999)");
    (k == "node" ? s.roadNodes : s.walkNodes).push_back(n);
  } else if (k == "decopath") {
    if (!Arguments(line, 5, SIZE_MAX)) return false;
    s.decoNodes.push_back({line.Integer(1), line.Vector(2), line.Number(5), line.Integers(6), at});
  } else if (k == "building") {
    if (!Arguments(line, 5, 5)) return false;
    const qzCityBuilding b{line.Rect(1), line.Number(5), at};
    if (b.height <= 0.0f) line.Fail("a building needs a height above 0");
    s.buildings.push_back(b);
  } else if (k == "lamp") {
    if (!Arguments(line, 4, 4)) return false;
    s.lamps.push_back({line.Number(1), line.Number(2), line.Number(3), line.Number(4), at});
  } else if (k == "trafficlight") {
    if (!Arguments(line, 7, 7)) return false;
    qzCityTrafficLight t{line.Name(1),   line.Integer(2), line.Integer(3), line.Number(4),
                         line.Number(5), line.Number(6),  line.Number(7),  at};
    // BuildCityWorld prints these fields into the object's name: group ABC, phase 3 and node 120
    // give TRAFFICLITEABC_STATE03_BOX120. The limits keep the group at three characters and the
    // phase within two digits.
    if (t.group.size() != 3) line.Fail("a traffic-light group is named by three characters");
    if (t.phase < 0 || t.phase > 99) line.Fail("a phase is 0 to 99");
    s.trafficLights.push_back(t);
  } else if (k == "deco") {
    if (!Arguments(line, 4, SIZE_MAX)) return false;
    qzCityDeco d{line.Integer(1), line.Integers(2), at};
    if (d.letter < 0 || d.letter > 25) line.Fail("a model letter is 0 (A) to 25 (Z)");
    s.decos.push_back(d);
  } else if (k == "bonus") {
    if (!Arguments(line, 3, 3)) return false;
    const std::string kind = line.Name(1);
    // A word refused by Name comes back empty and ends here too, so kind[0] below is one of the
    // four letters.
    if (kind != "A" && kind != "B" && kind != "C" && kind != "R")
      return line.Fail("a bonus is of kind A (respect), B (repair), C (cash) or R (random)");
    s.bonuses.push_back({kind[0], line.Number(2), line.Number(3), at});
  } else if (k == "droppoint") {
    if (!Arguments(line, 3, 4)) return false;
    const qzVector3 p = line.Vector(1);
    // The road follows DROPPOINT after a space, which Name would refuse in a marker line. Both
    // corners of the marker are the same point.
    const std::string road = line.Count() == 4 ? line.Name(4) : std::string();
    s.markers.push_back({road.empty() ? "DROPPOINT" : "DROPPOINT " + road, p, p, at});
  } else if (k == "marker") {
    if (!Arguments(line, 7, 7)) return false;
    const std::string name = line.Name(1);
    if (name.rfind("DROPPOINT", 0) == 0) line.Fail("drop points are written as droppoint lines");
    s.markers.push_back({name, line.Vector(2), line.Vector(5), at});
  } else if (k == "flare") {
    if (!Arguments(line, 3, 3)) return false;
    // Unlike world and light, a repeated flare line replaces the earlier one; fog does the same.
    s.flare = line.Vector(1);
  } else if (k == "light") {
    if (!Arguments(line, 15, 15)) return false;
    const bool dynamic = line.Name(1) == "dynamic";
    if (!dynamic && line.Name(1) != "static") return line.Fail("a light is static or dynamic");
    const int32_t index = line.Integer(2);
    // Returns at once because index picks the array slot next: dynamic 2 becomes slot 5.
    if (index < 0 || index > 2) return line.Fail("a light index is 0 to 2");
    qzCityLight& light = s.lights[(dynamic ? 3 : 0) + index];
    if (light.given) return line.Fail("this light was given before");
    light.given = true;
    light.direction = line.Vector(3);
    light.intensity = line.Number(6);
    for (int c = 0; c < 3; ++c) {
      light.ambient[c] = line.Number(7 + c);
      light.diffuse[c] = line.Number(10 + c);
      light.specular[c] = line.Number(13 + c);
    }
    if (light.direction.Length() < 1e-3f) line.Fail("a light needs a direction");
  } else if (k == "fog") {
    if (!Arguments(line, 6, 6)) return false;
    s.fogRange = line.Number(1);
    for (int c = 0; c < 4; ++c) s.fogColour[c] = line.Number(2 + c);
    s.fogIntensity = line.Number(6);
  } else {
    return line.Fail("unknown record \"" + k + "\"");
  }
  return line.Error().empty();
}

}  // namespace

bool ReadCitySource(const std::string& file, const std::string& text, qzCitySource& source, std::string& error) {
  std::istringstream in(text);
  std::string raw;
  int32_t number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.resize(hash);
    std::istringstream words(raw);
    std::vector<std::string> split;
    for (std::string w; words >> w;) split.push_back(w);
    // Keyword reads words_[0], so a line without words must not get as far as qzCityLine. It has
    // been counted already, which keeps the reported numbers true to the file.
    if (split.empty()) continue;
    qzCityLine line(std::move(split), {file, number});
    if (!ReadLine(line, source)) {
      error = line.Error();
      return false;
    }
  }
  return true;
}

// Searches in order, so the first of several nodes sharing an ID wins. RoadGraph uses the result
// as an index when it adds links back, so -1 must be ruled out before that.
int32_t CityNodeIndex(const std::vector<qzCityNode>& nodes, int32_t id) {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].id == id) return static_cast<int32_t>(i);
  return -1;
}
