// The plug-in's side of the host interface and its editor's size rules.
#include "PluginTestHost.h"

#include "engine/DrumEngine.h"
#include "plugin/DrumPluginEditor.h"
#include "plugin/PluginDrumHost.h"
#include "plugin/ZemTovensAudioProcessor.h"
#include "ui/ZemLookAndFeel.h"
#include "view/DrumWindow.h"

#include <gtest/gtest.h>


using zem::tovens::DrumPluginEditor;
using zem::tovens::HostPadHit;
using zem::tovens::PluginDrumHost;
using zem::tovens::ZemTovensAudioProcessor;
namespace editorsize = zem::tovens::editorsize;

// Compares addresses with those of the processor's own members, so a host that handed out copies
// would fail. The start values have to be checked before the first block is played, because later
// steps run one.
TEST (PluginDrumHost, AnswersWithTheProcessorsOwnMembers)
{
    // Declared ahead of the processor so that it is in place when the processor is built and,
    // locals being destroyed in reverse order, is removed after it.
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    zem::tovens::TransportClock clock;
    PluginDrumHost host (p, clock);

    EXPECT_EQ (host.getRingModel(), &p.getLiveModel());
    EXPECT_EQ (host.getEngine(), p.getEngine());
    EXPECT_EQ (host.getTransportClock(), &clock);
    EXPECT_EQ (host.getDeviceManager(), nullptr);
    EXPECT_EQ (host.getAudioPlayer(), nullptr);
    EXPECT_FALSE (host.isStandalone());
    EXPECT_EQ (host.getRingModelMutex(), &p.liveModelMutex());

    // Before any block.
    EXPECT_EQ (host.getHostStep(), 0);
    EXPECT_EQ (host.getHostStepPosition(), 0.0);
    EXPECT_FALSE (host.isHostSynced());
    // Before a block the three stutter getters answer -1, while the host step and position answer
    // 0.
    EXPECT_EQ (host.getStutterRate(), -1);
    EXPECT_EQ (host.getStutterBeats(), -1.0);
    EXPECT_EQ (host.getStutterStep(), -1);

    // Pad paths for 0..15 only.
    host.setPadSamplePath (3, "Kicks/Deep.wav");
    // The nearest misses on both sides of the range. Neither write may be stored, so reading these
    // pads back below gives an empty string.
    host.setPadSamplePath (16, "nowhere.wav");
    host.setPadSamplePath (-1, "nowhere.wav");
    EXPECT_EQ (host.getPadSamplePath (3), "Kicks/Deep.wav");
    // Asked of the processor as well, which shows that the path set through the host arrived
    // there.
    EXPECT_EQ (p.getPadPath (3), "Kicks/Deep.wav");
    EXPECT_EQ (host.getPadSamplePath (16), "");
    EXPECT_EQ (host.getPadSamplePath (-1), "");

    // An edit under the host's mutex, published, reaches the audio copy.
    {
        // The braces end the edit, and with it the hold on the mutex, before publishRingModel is
        // called.
        const zem::tovens::RingModelEdit edit (host);
        host.getRingModel()->rings[1].rotate = 2;
    }
    host.publishRingModel();
    zem::test::TestPlayHead head;
    zem::test::HostRun run;
    // JUCE keeps the values that getSampleRate and getBlockSize return apart from a direct
    // prepareToPlay call, so the same 48000 and 256 are set here too.
    p.setRateAndBufferSizeDetails (48000.0, 256);
    run.play (p, head, 1, 256);
    // Read after a block has been played: the edit went into the live model, and this is the
    // separate model the audio side uses.
    EXPECT_EQ (p.getAudioModel().rings[1].rotate, 2);
    // The same query answered false before the block was played with a play head.
    EXPECT_TRUE (host.isHostSynced());

    // Auditions: pads outside 0..15 are ignored.
    host.auditionPad (16, 1.0f);
    host.auditionPad (-1, 1.0f);
    host.auditionPad (5, 2.0f); // clamped to 1
    // With the transport stopped, the block is expected to hold the audition and no pattern notes.
    head.playing = false;
    // A second HostRun, so the count below is not mixed with the notes of the earlier block.
    zem::test::HostRun audition;
    audition.play (p, head, 1, 256);
    // Exactly one note shows that pads 16 and -1 gave nothing. It is an ASSERT because element 0
    // is read next.
    ASSERT_EQ (audition.noteOns().size(), 1u);
    // Pad 0 is note 36, so pad 5 sounds as note 41.
    EXPECT_EQ (audition.noteOns()[0].message.getNoteNumber(), 36 + 5);
    // The requested 2.0 is limited to 1.0, which maps to 127, the highest MIDI velocity.
    EXPECT_EQ (audition.noteOns()[0].message.getVelocity(), 127);
}

// Puts 100 hits in each queue, more than one drain hands out, then empties them in steps. The
// counts 0, 64 and 36 add up to 100, so no hit is lost or given twice.
TEST (PluginDrumHost, DrainsAtMostSixtyFourHitsAndNothingForNoRoom)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    zem::tovens::TransportClock clock;
    PluginDrumHost host (p, clock);
    for (int i = 0; i < 100; ++i)
    {
        p.padHitQueue.push ({ i % 16, i % 4, 0.5f });
        p.ringHitQueue.push ({ i % 61, 1.0f });
    }
    // Room for 200 is more than was queued, so the limit of 64 comes from the host and not from
    // the buffer.
    std::array<HostPadHit, 200> pads {};
    std::array<std::int32_t, 200> cells {};
    // Asking with no room must not consume anything: the next drain still starts at the first hit.
    EXPECT_EQ (host.drainPadHits (pads.data(), 0), 0);
    EXPECT_EQ (host.drainRingHits (cells.data(), 0), 0);
    EXPECT_EQ (host.drainPadHits (pads.data(), 200), 64);
    EXPECT_EQ (pads[0].pad, 0);
    // The 64th hit was pushed with i = 63, and 63 % 16 is pad 15, so the order of pushing is kept.
    EXPECT_EQ (pads[63].pad, 63 % 16);
    EXPECT_EQ (host.drainPadHits (pads.data(), 200), 36);
    EXPECT_EQ (host.drainRingHits (cells.data(), 200), 64);
    // Cell 60 is the largest value pushed before i % 61 wraps to 0, so it sits at index 60.
    EXPECT_EQ (cells[60], 60);
    EXPECT_EQ (host.drainRingHits (cells.data(), 200), 36);
}

TEST (PluginEditorSize, ScalesTheDesignUniformlyAndCentresIt)
{
    struct Case { int width, height; float scale, dx, dy; };
    // The scale is the smaller of width / 1440 and height / 932, and half of what is left over
    // becomes the offset. For 2000 x 932 that is 1, with (2000 - 1440) / 2 = 280 at the side; for
    // 1440 x 1864 it is 1, with (1864 - 932) / 2 = 466 above. 864 x 559 is only nearly 0.6, since
    // 0.6 x 932 is 559.2, hence the tolerances.
    const Case cases[] {
        { 2880, 1864, 2.0f, 0.0f, 0.0f },
        { 2000, 932, 1.0f, 280.0f, 0.0f },
        { 1440, 1864, 1.0f, 0.0f, 466.0f },
        { 864, 559, 0.6f, 0.0f, 0.1f },
    };
    for (const auto& c : cases)
    {
        const auto t = editorsize::viewTransform (c.width, c.height);
        // In a JUCE AffineTransform mat00 and mat11 are the x and y scales, mat02 and mat12 the
        // translation. Holding both scales to one number rules out stretching.
        EXPECT_NEAR (t.mat00, c.scale, 1e-3f) << c.width << "x" << c.height;
        EXPECT_NEAR (t.mat11, c.scale, 1e-3f);
        EXPECT_NEAR (t.mat02, c.dx, 0.5f);
        EXPECT_NEAR (t.mat12, c.dy, 0.5f);
    }
}

// The margins take 48 from the width and 96 from the height. On 1280 x 800 the height limits: 1440
// x 704 / 932 is 1087.7, and the expected width drops the fraction.
TEST (PluginEditorSize, OpensFittedIntoTheDisplayLessItsMargins)
{
    // 1232 x 704 available: scale 704 / 932 (about 0.755), above the 0.6 floor.
    EXPECT_EQ (editorsize::initialSize (juce::Rectangle<int> (0, 0, 1280, 800)), juce::Point<int> (1087, 704));
    // 3792 x 2064 would allow a scale above 2, but the opening size stops at the design size.
    EXPECT_EQ (editorsize::initialSize (juce::Rectangle<int> (0, 0, 3840, 2160)), juce::Point<int> (1440, 932));
    // The 0.6 floor wins over fitting: the editor opens at 864 x 559 although this display is
    // smaller.
    EXPECT_EQ (editorsize::initialSize (juce::Rectangle<int> (0, 0, 300, 200)), juce::Point<int> (864, 559));
    // A 1366 x 768 screen (1318 x 672 available), and no display known at
    // all: it opens as there, so it fits wherever it opens.
    EXPECT_EQ (editorsize::initialSize (juce::Rectangle<int> (0, 0, 1366, 768)), juce::Point<int> (1038, 672));
    EXPECT_EQ (editorsize::initialSize (std::nullopt), juce::Point<int> (1038, 672));
}

TEST (PluginEditorSize, TheEditorKeepsItsLimitsAspectAndViewTransform)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    // createEditorIfNeeded hands ownership to the caller, as it does to a host.
    std::unique_ptr<juce::AudioProcessorEditor> opened (p.createEditorIfNeeded());
    auto* editor = dynamic_cast<DrumPluginEditor*> (opened.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_FALSE (editor->getHost().isStandalone());
    EXPECT_EQ (editor->getHost().getRingModel(), &p.getLiveModel());
    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // One below 864: a host rounding 559 x the aspect ratio (863.7) up lands on 864 x 559.
    EXPECT_EQ (constrainer->getMinimumWidth(), 863);
    EXPECT_EQ (constrainer->getMinimumHeight(), 559);
    // The upper limits are three times the design: 3 x 1440 and 3 x 932.
    EXPECT_EQ (constrainer->getMaximumWidth(), 4320);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2796);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1440.0 / 932.0);

    // The main view itself, kept at its design size.
    EXPECT_NE (dynamic_cast<zem::tovens::DrumWindow*> (&editor->getView()), nullptr);

    // A direct setSize does not pass through the constrainer, so a size off the fixed aspect ratio
    // can be given here, as a host might.
    editor->setSize (2000, 932);
    const auto& view = editor->getView();
    // getBounds leaves the component's own transform out, so the view keeps 1440 x 932 at the
    // origin and only the transform moves it.
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 1440, 932));
    EXPECT_NEAR (view.getTransform().mat00, 1.0f, 1e-4f);
    EXPECT_NEAR (view.getTransform().mat02, 280.0f, 0.5f);
    opened.reset();
    // Deleting the editor must unregister it from the processor, which would otherwise keep a
    // pointer to a dead component.
    EXPECT_EQ (p.getActiveEditor(), nullptr);
}

TEST (PluginEditorSize, PaintsTheMainViewScaledAndCentred)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // Resizes the editor and draws it with its children into an image, so no window on a screen is
    // needed.
    const auto paint = [&] (int width, int height)
    {
        editor->setSize (width, height);
        // The last argument clears the image to transparent, so alpha 0 later means that nothing
        // was drawn there.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        return image;
    };

    // 2000 x 932: scale 1, 280 empty pixels on each side.
    const auto wide = paint (2000, 932);
    // The view covers columns 280 to 1719. Columns 100 and 1900 lie in the margins; 281 and 1718
    // lie one pixel inside the view's edges.
    EXPECT_EQ (wide.getPixelAt (100, 466).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (1900, 466).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (281, 466).getAlpha(), 255);
    EXPECT_EQ (wide.getPixelAt (1718, 466).getAlpha(), 255);

    // Twice the design: the view covers the whole editor, corner to corner.
    const auto big = paint (2880, 1864);
    // Each point is one pixel in from a corner. A view left at scale 1 and centred would leave all
    // four transparent.
    for (const auto& at : { juce::Point<int> (1, 1), juce::Point<int> (2878, 1), juce::Point<int> (1, 1862), juce::Point<int> (2878, 1862) })
        EXPECT_EQ (big.getPixelAt (at.x, at.y).getAlpha(), 255) << at.toString();
    editor.reset();
}

// Opens editors of two processors in one process, where JUCE has a single default look and feel
// for them to share, and closes them in both orders.
TEST (PluginEditorLook, EachEditorHasItsTooltipsAndTheNewestOpenViewThemesWhatOpensWithoutAParent)
{
    zem::test::ScopedPackFolder pack;
    ZemTovensAudioProcessor first, second;
    auto& desktopDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    // The starting point has to be a look that is not ours, or the checks after closing would
    // prove nothing.
    ASSERT_EQ (dynamic_cast<ZemLookAndFeel*> (&desktopDefault), nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> a (first.createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> b (second.createEditorIfNeeded());
    auto* editorA = dynamic_cast<DrumPluginEditor*> (a.get());
    auto* editorB = dynamic_cast<DrumPluginEditor*> (b.get());
    ASSERT_TRUE (editorA != nullptr && editorB != nullptr);
    auto& lookA = editorA->getView().getLookAndFeel();
    auto& lookB = editorB->getView().getLookAndFeel();
    ASSERT_NE (dynamic_cast<ZemLookAndFeel*> (&lookA), nullptr);
    // Two separate look objects, so the address comparisons below can tell whose look is the
    // default.
    EXPECT_NE (&lookA, &lookB);

    // One tooltip window inside each editor, drawn by that editor's view.
    EXPECT_EQ (editorA->getTooltipWindow().getParentComponent(), editorA);
    EXPECT_EQ (&editorA->getTooltipWindow().getLookAndFeel(), &lookA);
    EXPECT_EQ (&editorB->getTooltipWindow().getLookAndFeel(), &lookB);

    // Menus, choosers and alerts take the newest view's look; closing it hands
    // the default back to the other, closing both to JUCE's own.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &lookB);
    b.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &lookA);
    a.reset();
    EXPECT_EQ (dynamic_cast<ZemLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // Closed the other way round.
    a.reset (first.createEditorIfNeeded());
    b.reset (second.createEditorIfNeeded());
    // Fetched anew because the earlier looks went away with their editors.
    auto& lookB2 = dynamic_cast<DrumPluginEditor&> (*b).getView().getLookAndFeel();
    // Closing the older editor must leave the newer one's look in place. When that one closes too,
    // the default must not return to the look of the editor already gone.
    a.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &lookB2);
    b.reset();
    EXPECT_EQ (dynamic_cast<ZemLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}
