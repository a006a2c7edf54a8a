/*
 * Drives the mixer page with no window around it. Two tests call the mixer's callbacks as a strip
 * would and then check the fake host's engine, the document state and the recorded announcements.
 * The last goes the other way: it changes engine and state first and expects refresh to move the
 * strips. Announcements pile up in the bench, so they are cleared before a check that depends on
 * new ones.
 */
#include "PageTestSupport.h"

#include "view/pages/MixerPage.h"

namespace zem::tovens::test
{
namespace
{
class MixerPageTest : public WindowTest
{
protected:
    PageBench bench;
    // Declared after the bench because it is built from the bench's context and must be destroyed
    // first.
    MixerPage page { bench.context };
};
} // namespace

TEST_F (MixerPageTest, CutoffKnobIsLogarithmicFromTwentyHertzToTwentyKilohertzAndAnnouncesPadEffects)
{
    struct Case
    {
        double position;
        float hz;
    };
    // The curve is 20 * 1000^position: halfway gives 20 * 31.6228 = 632.456 Hz, and 1.5 is held at
    // the top, 20 kHz.
    for (const auto& c : { Case { 0.0, 20.0f }, Case { 0.5, 632.456f }, Case { 1.0, 20000.0f }, Case { 1.5, 20000.0f } })
    {
        SCOPED_TRACE (c.position);
        bench.actions.announced.clear();
        page.mixer.onCutoff (4, c.position);
        // The tolerance scales with the target: 0.0002 Hz at 20 Hz, 0.2 Hz at 20 kHz.
        EXPECT_NEAR (bench.host.engine.padSettings (4).filterCutoff, c.hz, c.hz * 1e-5f);
        EXPECT_TRUE (bench.actions.wasAnnounced (ViewChange::padEffects));
        EXPECT_NEAR (MixerPage::cutoffPosition (MixerPage::cutoffHz (c.position)), std::min (c.position, 1.0), 1e-6);
    }
}

TEST_F (MixerPageTest, StripEditsReachTheEngineAndTheStateAndSayWhatChanged)
{
    bench.shared.selectedPad = 3;
    page.mixer.onVolume (3, -6.0);
    // The engine holds linear gain, 10^(-6/20) = 0.501187, while the pad record keeps the
    // decibels.
    EXPECT_NEAR (bench.host.engine.padSettings (3).gain, 0.501187f, 1e-5f);
    EXPECT_EQ (bench.state.padRecords[3].params.gain, -6.0f);
    EXPECT_TRUE (bench.actions.wasAnnounced (ViewChange::selectedPad)) << "the pad card shows the selected pad's gain";

    bench.actions.announced.clear();
    page.mixer.onVolume (5, 0.0);
    EXPECT_TRUE (bench.actions.announced.empty()) << "another pad's volume is no news to the pad card";

    page.mixer.onSend (5, 1, 0.25);
    page.mixer.onPan (5, -0.5);
    EXPECT_EQ (bench.state.sends[5][1], 0.25f);
    EXPECT_EQ (bench.state.pans[5], -0.5f);

    const int published = bench.host.publishCount;
    page.mixer.onMute (7, true);
    page.mixer.onSolo (8, true);
    EXPECT_TRUE (bench.host.engine.padSettings (7).muted);
    EXPECT_TRUE (bench.host.ringModel.padMute[7]);
    EXPECT_TRUE (bench.host.ringModel.padSolo[8]);
    EXPECT_GT (bench.host.publishCount, published);
    EXPECT_TRUE (bench.actions.wasAnnounced (ViewChange::padMuteSolo)) << "the pad grid follows";

    bench.actions.announced.clear();
    page.mixer.onMute (16, true);
    page.mixer.onCutoff (-1, 0.5);
    EXPECT_TRUE (bench.actions.announced.empty()) << "no such pad";
}

TEST_F (MixerPageTest, AnnouncedChangesBringTheStripsInLine)
{
    bench.host.engine.setPadFilterCutoff (2, 20000.0f);
    bench.host.engine.setPadFilterOn (2, true);
    bench.host.engine.setPadMuted (9, true);
    bench.state.sends[2][0] = 0.75f;
    page.refresh (ViewChange::mixer);
    EXPECT_NEAR (page.mixer.strip (2).cutoff.getValue(), 1.0, 1e-3);
    EXPECT_TRUE (page.mixer.strip (2).filterEnabled);
    EXPECT_TRUE (page.mixer.strip (9).muteButton.getToggleState());
    EXPECT_NEAR (page.mixer.strip (2).sendA.getValue(), 0.75, 1e-3);

    bench.host.engine.setSendPreFader (0, true);
    page.refresh (ViewChange::sendModes);
    EXPECT_EQ (page.mixer.getSendTapText (0), "Pre Fader");
}

} // namespace zem::tovens::test
