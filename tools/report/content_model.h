// What each content makes of a frame's fields, and how well what a frame
// shows fits it: the readings among which the segmentation chooses, and the
// price of each frame under each of them.
//
// A frame shows one sign (FrameSign): its own weave clearly the best (a
// whole picture, and the next frame another one), a field of the next frame
// fitting better than its own partner (two film frames, or two instants), one
// link as good as its own weave and the other clearly worse (fields of two
// instants, or a field that goes on into the next frame), or nothing at all
// (a still, a held drawing, a flat or dark picture). Nothing is neither for
// nor against any reading: the readings are told apart by the frames that
// show something. Only a still whose fields are all new (grain over a still
// picture, on video) says a little against film, whose held fields come
// again bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/report/block_log.h"
#include "tools/report/content.h"
#include "tools/report/frame_judgement.h"
#include "tools/report/score_log.h"

enum class Sign : uint8_t {
  kNothing,      // no weave clearly better than another
  kWhole,        // its own weave clearly better than both links to the next frame, alike
  kWholeOneSided,  // the same, one link clearly better than the other: a fade over a repeated field, a slide
  kFilmMix,      // a link better than its own weave, its fields as far apart as fields a frame apart
  kMix,          // a link better than its own weave, its fields nearer: interlaced fields
  kTwoInstants,  // one link within reach of its own weave, the other clearly worse
  kStill,        // nothing, and no two weaves alike bit for bit: grain or noise over a still picture
};

// A field of a frame.
enum class Field : uint8_t { kNone, kTop, kBottom };

struct FrameSign {
  Sign sign = Sign::kNothing;
  FieldOrder order = FieldOrder::kUnknown;  // the link that fits, for every sign but kNothing and kWhole
  // A field that comes again in the next frame bit for bit, while the other
  // does not: pulldown's repeated field (or a held drawing's).
  Field repeated = Field::kNone;
  float weight = 1;  // how clearly the scores show the sign, 0-1
  // Where the frame's own weave lies between the link that fits (0) and the
  // other link (1), for a sign with an order: film frames mixed are a third
  // of the way or more (no, one and two film frames apart), a field that
  // goes on into the next frame or interlaced fields about 0.
  float between = 0;
  // No frame around is one picture over the next bit for bit (grain, or
  // nothing held): a repeated field where a reading expects none cannot be
  // a held drawing's either.
  bool nothing_held_around = false;
  // The repeat is seen only nearly (through an encoder's noise), not bit for
  // bit.
  bool near_repeat = false;
  // No field repeats bit for bit nor nearly, but one pair of fields a frame
  // apart sits clearly closer than the other, alike in both placements: a
  // field shown again through a change of the whole picture (a fade at the
  // video rate brightens the repeat too). Progressive and interlaced video
  // move both pairs alike.
  Field faint_repeat = Field::kNone;
  // A field repeated bit for bit within a few frames: on film, grain comes
  // again with it.
  bool repeat_around = false;
  // Which fields the scores leave room for coming again bit for bit in the
  // next frame (their weaves with this frame's other field alike, and the
  // field woven with it a line apart alike in both placements): where a
  // cadence puts a repeat on a field that is not, near repeats bit for bit
  // in a lossless source, the cadence misplaces its repeats.
  bool top_may_repeat = true, bottom_may_repeat = true;
  // Its own weave nothing at all while its links score: a flat or black
  // picture, on which no motion between its two fields could show.
  bool flat = false;
  // The frame before a cut: its links are to another scene, and only its own
  // weave says anything (SignBeforeCut).
  bool before_cut = false;
  // Its two links score alike, within a sixteenth: fields of two pictures
  // woven either way, as in a whole frame of film or video.
  bool links_alike = false;
};

// Marks the signs of frames with no picture held bit for bit within a few
// frames (FrameSign::nothing_held_around), from the frames' scores; where no
// frame of a scene (between two cuts, `cut_after` one per frame) holds a
// picture or repeats a field bit for bit (a lossy encoder's noise), a still's
// sign is nothing.
void MarkHolds(const std::vector<FrameScores>& frames, const std::vector<bool>& cut_after,
               std::vector<FrameSign>& signs);

// Clears the faint repeats (FrameSign::faint_repeat) of three frames or
// more in a row: no cadence shows a field again in three frames running,
// while video made a frame from each field (a bob) sets its two pairs of
// fields a frame apart apart in turns.
void ClearFaintRepeatRuns(std::vector<FrameSign>& signs);

// Where frame n's own weave lies between its link for `order` (0) and the
// other link (1): film frames mixed lie a third of the way or more, a held
// drawing or a field that goes on at 0 (FrameSign::between).
float BetweenLinks(const FrameScores& scores, FieldOrder order);

// What a frame's blocks show (block_log.h) where its totals show little: the
// clearest sign of its blocks, judged as a frame is against what a block's
// own weaves make alike, a little less than the frame's own would count.
// Nothing where no block shows a sign clearly.
FrameSign BlockSign(const FrameBlocks& blocks);

// The scores leave room for `field` (kTop or kBottom) of the frame coming
// again bit for bit in the next frame: the frame's own weaves and those with
// that field of the next frame alike, and that field woven with its
// successor a line apart alike in both placements.
bool ComesAgainBitForBit(const FrameScores& scores, Field field);

FrameSign SignOf(const FrameVerdict& verdict, const FrameScores& scores);

// The sign of the frame before a cut, from its own weave alone: whole where
// it is at the clean level around it, combed (in no known order) where it
// stands clearly above it. Half a sign: a frame's own weave without its
// links tells less.
FrameSign SignBeforeCut(const FrameVerdict& verdict);

// What a content's fields make of one frame.
enum class Expect : uint8_t {
  kWhole,       // both fields of one picture, the next frame another
  kMixed,       // fields of two film frames, the second one going on into the next frame
  kRepeat,      // both fields of one film frame, which goes on into the next frame
  kInterlaced,  // fields of two instants
  kAnything,    // irregular: no expectation
};

Expect Expected(const Segment& content, uint32_t frame);

// The field of frame `frame` that `content` shows again in the next frame
// (pulldown's third field of a film frame).
Field RepeatedField(const Segment& content, uint32_t frame);

// How badly `sign` fits what `content` expects of its frame `frame`: 0
// fits, 1 cannot happen in that content.
float Misfit(const Segment& content, uint32_t frame, const FrameSign& sign);

// Every content the segmentation chooses among (first, last unset):
// progressive, interlaced in either order, each cadence at each phase in
// either order, and irregular last.
const std::vector<Segment>& Readings();
