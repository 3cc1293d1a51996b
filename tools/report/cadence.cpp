#include "tools/report/cadence.h"

#include <numeric>

namespace {

// ffmpeg's telecine with pattern 23 makes frames AA BB BC CD DD from film
// frames A B C D: combed at 2 and 3. Its pattern 2332 makes AA BB BC CC DD
// (combed at 2), and its pattern 222222222223 a cycle of 25 frames whose
// frames 12 to 23 mix two film frames. Shifted 2:2 pairs each frame's second
// field with the next frame's first.
const CadenceInfo kThreeTwo{"3:2", "3:2 pulldown", 5, 2, {2, 3}, 2, 0};
const CadenceInfo kTwoThreeThreeTwo{"2:3:3:2", "2:3:3:2 pulldown", 5, 1, {2, 3, 3, 2}, 2, 0};
const CadenceInfo kEuro{"euro", "Euro pulldown, 24 to 25", 25, 12, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}, 12, 0};
const CadenceInfo kShifted{"2:2 shifted", "2:2 pulldown, fields shifted by one", 1, 1, {2}, 0, 1};

}  // namespace

const CadenceInfo& InfoOf(Cadence cadence) {
  switch (cadence) {
    case Cadence::k32: return kThreeTwo;
    case Cadence::k2332: return kTwoThreeThreeTwo;
    case Cadence::kEuro: return kEuro;
    case Cadence::kShifted22: return kShifted;
  }
  return kThreeTwo;
}

const std::vector<Cadence>& AllCadences() {
  static const std::vector<Cadence> all{Cadence::k32, Cadence::k2332, Cadence::kEuro, Cadence::kShifted22};
  return all;
}

bool CadenceCombs(Cadence cadence, int phase, uint32_t frame) {
  const CadenceInfo& c = InfoOf(cadence);
  const auto period = static_cast<uint64_t>(c.period);
  const uint64_t at = (uint64_t{frame} + period - static_cast<uint64_t>(phase) % period) % period;
  return at < static_cast<uint64_t>(c.combed);
}

int FilmFramesPerCycle(Cadence cadence) {
  const CadenceInfo& c = InfoOf(cadence);
  const int fields = std::accumulate(c.fields_per_film.begin(), c.fields_per_film.end(), 0);
  return 2 * c.period / fields * static_cast<int>(c.fields_per_film.size());
}

std::string CombedPositions(Cadence cadence, int phase) {
  const CadenceInfo& c = InfoOf(cadence);
  const int first = ((phase % c.period) + c.period) % c.period, last = first + c.combed - 1;
  if (c.combed == 1) return std::to_string(first);
  if (c.combed == 2) return std::to_string(first) + "," + std::to_string(last % c.period);
  if (last < c.period) return std::to_string(first) + "-" + std::to_string(last);
  return std::to_string(first) + "-" + std::to_string(c.period - 1) + ",0-" + std::to_string(last - c.period);
}
