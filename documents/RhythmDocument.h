#pragma once

#include "documents/JsonValue.h"
#include "engine/RingModel.h"

#include <string>
#include <string_view>
#include <vector>

/** The rhythm document: the whole RingModel as JSON text. The same text is
    a *.zrythm file (with CR LF line ends), the project's "model" member
    (so every undo step passes through here) and the start of the plug-in's
    state chunk.

    The writer never fails. The reader is lenient: every key is optional, a
    missing key or one of another type keeps the model's value, numbers are
    limited to what the model and its controls allow, and text that is not a
    rhythm document leaves the model untouched. A write followed by a read
    gives back every value the model's controls can set. No state, no locks:
    any thread, one model per call. */
namespace zem::tovens
{

/** The result of every rhythm read. */
struct RhythmReadResult
{
    bool ok = false;                    // the text was a rhythm document and was applied
    std::vector<std::string> warnings;  // problems met while applying it, in order
};

inline constexpr std::string_view rhythmFormatId = "zem-ring-instrument";
inline constexpr int rhythmVersion = 1;

/** Tempo range of the model and of the Tempo knob, in BPM. */
inline constexpr double rhythmMinBpm = 30.0;
inline constexpr double rhythmMaxBpm = 300.0;

/** The model as a document object. */
[[nodiscard]] JsonValue writeRhythm (const RingModel& model);
/** writeRhythm as text: sorted keys, two-space indent, LF, no final line feed. */
[[nodiscard]] std::string rhythmToText (const RingModel& model);

/** Applies a document to the live model (whatever it does not set keeps its value). */
RhythmReadResult readRhythm (RingModel& model, const JsonValue& document);
/** Parses and applies; a parse error gives ok false, one "JSON error: ..."
    warning and an untouched model. */
RhythmReadResult rhythmFromText (RingModel& model, const std::string& text);

/** The "stutter" object of a set-up. */
[[nodiscard]] JsonValue writeStutterSettings (const StutterSetup& setup);
/** Replaces the set-up as a whole: the object's values over the defaults, seed 0. */
void readStutterSettings (StutterSetup& setup, const JsonValue& value);

/** A velocity 1..127 from a "gain" member (0..1); missing or no number keeps current. */
[[nodiscard]] int velocityFromGain (const JsonValue& value, int currentVelocity) noexcept;

} // namespace zem::tovens
