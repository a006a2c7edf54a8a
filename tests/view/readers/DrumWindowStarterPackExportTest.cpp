// The starter pack the build makes, as a fresh view meets it: the default kit
// is loaded with the pads, and the loop it exports (read back by libsndfile)
// holds each routed pad's hits exactly where the rings put them.

#include "../WindowTestSupport.h"

#include "engine/RingSequencer.h"

#include <sndfile.h>

#include <cmath>
#include <set>

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
const char* const preferredNames[] {
    "808 Kick", "Trap Snare", "Trap Clap", "HiHat Tight 1", "HiHat Real Open 1", "Snare Dirty Stick",
    "Bit Snare", "Floor Tom", "High Tom", "Dirty Kick", "Glass Wood Block", "Tambourine Close",
    "HiHat Clean 1", "Warm Cowbell", "Brushes", "Hard Flam"
};

/** The left channel of a WAV as libsndfile reads it, and its rate. */
std::vector<float> readLeft (const juce::File& file, int& rate)
{
    SF_INFO info {};
    SNDFILE* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (sf == nullptr)
        return {};
    std::vector<float> frames ((size_t) (info.frames * info.channels));
    sf_readf_float (sf, frames.data(), info.frames);
    sf_close (sf);
    rate = info.samplerate;
    std::vector<float> left ((size_t) info.frames);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = frames[i * (size_t) info.channels];
    return left;
}

/** Frames where a hit starts: a 1 ms window at least 1.6 times louder than
    the loudest of the 10 ms before it, and clearly above silence. */
std::vector<std::int64_t> onsets (const std::vector<float>& x, int rate)
{
    const auto ms = rate / 1000;
    std::vector<float> peaks (x.size() / (size_t) ms);
    for (size_t w = 0; w < peaks.size(); ++w)
        for (int i = 0; i < ms; ++i)
            peaks[w] = std::max (peaks[w], std::abs (x[w * (size_t) ms + (size_t) i]));
    std::vector<std::int64_t> found;
    float before = 0.0f;
    for (size_t w = 0; w < peaks.size(); ++w)
    {
        before = 0.0f;
        for (size_t b = w >= 10 ? w - 10 : 0; b < w; ++b)
            before = std::max (before, peaks[b]);
        if (peaks[w] > 0.01f && peaks[w] > 1.6f * before)
        {
            found.push_back ((std::int64_t) w * ms);
            w += 20; // one hit, not its first few milliseconds again
        }
    }
    return found;
}

class StarterPackExport : public WindowTest
{
};
} // namespace

TEST_F (StarterPackExport, AFreshViewPlaysTheDefaultKitsGrooveOnThePack)
{
    ASSERT_TRUE (juce::File (ZEM_STARTER_PACK_DIR).copyDirectoryTo (home.getChildFile ("pack")));

    FakeHost h (true);
    auto w = makeWindow (h);
    const auto& state = w->viewState();
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ (juce::File (state.padPaths[(size_t) p]).getFileNameWithoutExtension(), preferredNames[p]) << p;
    ASSERT_EQ (state.kitFiles.size(), 1);
    EXPECT_EQ (state.selectedKit, 1) << "the kit box shows the default kit";

    // Kick on the centre lane, hats on the first ring's silent steps, snare
    // and clap on the 3-in-8 ring, the dirty kick and the tambourine on the
    // outer rings.
    EXPECT_EQ (h.ringModel.centre.pad, 0);
    EXPECT_EQ (h.ringModel.rings[0].padInverts, 1u << 3);
    EXPECT_EQ (h.ringModel.rings[1].pads, (1u << 1) | (1u << 2));
    EXPECT_EQ (h.ringModel.rings[2].pads, 1u << 9);
    EXPECT_EQ (h.ringModel.rings[3].pads, 1u << 11);

    const RingSequencer sequencer (h.ringModel);
    const auto cycle = sequencer.cycleSteps();
    std::set<int> padsHeard;
    for (const int pad : { 0, 1, 3, 9, 11 })
    {
        SCOPED_TRACE (preferredNames[pad]);
        // Where the rings put this pad in one cycle.
        h.ringModel.padSolo.fill (false);
        std::vector<double> expectedBeats;
        for (std::int64_t step = 0; step < cycle; ++step)
        {
            std::array<PadHit, RingSequencer::maxPadHitsPerStep> hits {};
            const int n = sequencer.collectPadHits (step, hits.data(), (int) hits.size());
            for (int i = 0; i < n; ++i)
                if (hits[(size_t) i].pad == pad)
                {
                    expectedBeats.push_back (sequencer.stepStartBeat (step) + sequencer.hitOffsetBeats (hits[(size_t) i], step));
                    break;
                }
        }
        ASSERT_FALSE (expectedBeats.empty());

        // The pad alone, so its hits can be told from the others'.
        h.ringModel.padSolo[(size_t) pad] = true;
        LoopExportOptions options;
        options.repeats = 1;
        options.withFx = false;
        options.letTailRingOut = false;
        options.midiFile = false;
        const auto file = home.getChildFile ("out/pad " + juce::String (pad) + ".wav");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (w->exportLoop (file, options).wasOk());

        int rate = 0;
        const auto audio = readLeft (file, rate);
        ASSERT_GT (rate, 0);
        const auto found = onsets (audio, rate);
        ASSERT_FALSE (found.empty());
        const double framesPerBeat = rate * 60.0 / h.ringModel.bpm;
        // The whole render may sit a few frames late (the master bus's look-ahead); the pattern may not.
        const auto offset = found.front() - std::llround (expectedBeats.front() * framesPerBeat);
        EXPECT_LT (std::abs (offset), rate / 100);
        ASSERT_EQ (found.size(), expectedBeats.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR ((double) (found[i] - offset), expectedBeats[i] * framesPerBeat, rate / 500.0) << "hit " << i;
        padsHeard.insert (pad);
    }
    EXPECT_GE (padsHeard.size(), 3u);
    h.ringModel.padSolo.fill (false);
}
