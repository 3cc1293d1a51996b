// The pulldown cadences the report names: how the frames of a film were
// spread over the fields of video, which frames of each cycle then weave
// two film frames together, and where the film frames lie among the fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Cadence {
  k32,         // 3:2 pulldown, 24 to 30 frames a second: 2 of every 5 frames mix two film frames
  k2332,       // 2:3:3:2 pulldown, 24 to 30: 1 of every 5
  kEuro,       // Euro pulldown, 24 to 25: one field repeated in every 12 film frames; 12 of 25
  kShifted22,  // 2:2 pulldown with the fields shifted by one: every frame
};

struct CadenceInfo {
  const char* name;         // "3:2", "2:3:3:2", "euro", "2:2 shifted" (the JSON's word)
  const char* description;  // "3:2 pulldown", as the verdict says it
  int period;               // frames of one cycle
  int combed;               // frames of a cycle that mix two film frames, one run of them
  // How many fields each film frame of a cycle spans, in time order, from
  // the first field of the cycle's first frame at phase `reference_phase`
  // (as ffmpeg's telecine lays them out from its first frame); with
  // `field_shift` 1 the cycle starts one field later.
  std::vector<int> fields_per_film;
  int reference_phase;
  int field_shift;
};

const CadenceInfo& InfoOf(Cadence cadence);

// Every cadence, in the order they are tried.
const std::vector<Cadence>& AllCadences();

// Frame `frame` mixes two film frames in `cadence` at `phase`: the combed
// frames are n mod period = phase, phase + 1, ..., phase + combed - 1.
bool CadenceCombs(Cadence cadence, int phase, uint32_t frame);

// Film frames that come out of every cycle of `cadence` (4 of 5 for 3:2).
int FilmFramesPerCycle(Cadence cadence);

// The combed frames of a cycle as the verdict writes them: "2,3" for two,
// "2" for one, "12-23" for a run (split where it passes the cycle's end:
// "20-24,0-6").
std::string CombedPositions(Cadence cadence, int phase);
