#include "tools/report/content_model.h"

#include <array>

namespace {

// Irregular content fits anything, each frame that shows something at
// this price: a reading whose frames misfit more often than this loses
// to it.
constexpr float kIrregularPrice = 0.45f;

// The frame types of one cycle of `cadence`, counted from the cycle's first
// frame at its reference phase: film ids of the fields in time order, from
// the layout, then each frame's two fields and the next frame's first.
std::vector<Expect> CycleTypes(Cadence cadence) {
  const CadenceInfo& c = InfoOf(cadence);
  std::vector<int> film_of_field;
  for (int film = 0; static_cast<int>(film_of_field.size()) < 2 * c.period + 2 + c.field_shift; ++film) {
    const int fields = c.fields_per_film[static_cast<size_t>(film) % c.fields_per_film.size()];
    for (int k = 0; k < fields; ++k) film_of_field.push_back(film);
  }
  std::vector<Expect> types;
  for (int q = 0; q < c.period; ++q) {
    const size_t first = static_cast<size_t>(2 * q + c.field_shift);
    const int a = film_of_field[first], b = film_of_field[first + 1], next = film_of_field[first + 2];
    types.push_back(a != b ? Expect::kMixed : next == b ? Expect::kRepeat : Expect::kWhole);
  }
  return types;
}

const std::vector<Expect>& TypesOf(Cadence cadence) {
  static const std::array<std::vector<Expect>, 4> types{CycleTypes(Cadence::k32), CycleTypes(Cadence::k2332),
                                                        CycleTypes(Cadence::kEuro), CycleTypes(Cadence::kShifted22)};
  return types[static_cast<size_t>(cadence)];
}

}  // namespace

FrameSign SignOf(const FrameVerdict& v) {
  if (v.mismatched) return {v.two_pictures ? Sign::kFilmMix : Sign::kMix, v.order};
  if (v.two_instants) return {Sign::kTwoInstants, v.link};
  if (v.clean) return {Sign::kWhole, FieldOrder::kUnknown};
  return {};
}

Expect Expected(const Segment& s, uint32_t frame) {
  switch (s.kind) {
    case ContentKind::kProgressive:
    case ContentKind::kStill: return Expect::kWhole;
    case ContentKind::kInterlaced: return Expect::kInterlaced;
    case ContentKind::kIrregular: return Expect::kAnything;
    case ContentKind::kTelecined: break;
  }
  const CadenceInfo& c = InfoOf(s.cadence);
  const auto period = static_cast<uint64_t>(c.period);
  const uint64_t at = (uint64_t{frame} + 2 * period - static_cast<uint64_t>(s.phase) % period +
                       static_cast<uint64_t>(c.reference_phase)) % period;
  return TypesOf(s.cadence)[at];
}

float Misfit(Expect e, FieldOrder order, const FrameSign& s) {
  if (s.sign == Sign::kNothing) return 0;
  if (e == Expect::kAnything) return kIrregularPrice;
  if (s.sign == Sign::kWhole) return e == Expect::kWhole ? 0.0f : 1.0f;
  if (e == Expect::kWhole) return 1;
  // A sign with a link: of the other field order it fits nothing here; a
  // mismatch with neither link clearly better says little of either.
  if (s.order == FieldOrder::kUnknown) return e == Expect::kRepeat ? 0.7f : 0.2f;
  if (s.order != order) return 1;
  switch (e) {
    case Expect::kMixed:
      // A held drawing leaves the mixed frame one picture, going on into
      // the next: two instants' sign, or none.
      return s.sign == Sign::kMix ? 0.3f : 0.0f;
    case Expect::kRepeat: return s.sign == Sign::kTwoInstants ? 0.0f : s.sign == Sign::kMix ? 0.5f : 1.0f;
    case Expect::kInterlaced: return s.sign == Sign::kFilmMix ? 0.6f : 0.0f;
    default: return 1;
  }
}

const std::vector<Segment>& Readings() {
  static const std::vector<Segment> readings = [] {
    std::vector<Segment> r;
    Segment s;
    s.kind = ContentKind::kProgressive;
    r.push_back(s);
    for (FieldOrder o : {FieldOrder::kTopFirst, FieldOrder::kBottomFirst}) {
      s.kind = ContentKind::kInterlaced, s.order = o;
      r.push_back(s);
    }
    for (Cadence c : AllCadences()) {
      for (FieldOrder o : {FieldOrder::kTopFirst, FieldOrder::kBottomFirst}) {
        for (int phase = 0; phase < InfoOf(c).period; ++phase) {
          s.kind = ContentKind::kTelecined, s.order = o, s.cadence = c, s.phase = phase;
          r.push_back(s);
        }
      }
    }
    s = Segment{};
    s.kind = ContentKind::kIrregular;
    r.push_back(s);
    return r;
  }();
  return readings;
}
