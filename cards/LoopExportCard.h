#pragma once

#include "documents/LoopExportOptions.h"
#include "ui/RuledButton.h"
#include "ui/SegmentedControl.h"
#include "ui/SwitchToggle.h"
#include "ui/ValueStepper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zem::ui
{

/** The dialog card in which the user chooses how the loop is exported: loops,
    length (bars or the whole cycle) and, for an audio export, effects, tail,
    normalising, sample format and a MIDI file beside the audio. In MIDI-only
    mode the audio rows are hidden and the MIDI file is always written.
    "Export" or Return hands the options to onExport; "Cancel" or Escape calls
    onCancel. Message thread only. */
class LoopExportCard : public juce::Component
{
public:
    /** The export choice, shared with the main view and the export driver. */
    using Options = zem::tovens::LoopExportOptions;

    static constexpr int maxRepeats = 8;
    static constexpr int maxBars = 64;
    static constexpr int audioHeight = 366, midiOnlyHeight = 176;
    /** The line under "Length" while a length is held at the longest export. */
    static constexpr int noteHeight = 20;

    std::function<void (const Options&)> onExport;
    std::function<void()> onCancel;
    /** The ideal height changed (the note below the length came or went); the owner re-lays the card out. */
    std::function<void()> onIdealHeightChanged;

    LoopExportCard();
    ~LoopExportCard() override;

    [[nodiscard]] Options getOptions() const;
    /** Sets every control without notification; out-of-range values are clamped. */
    void setOptions (const Options& options);
    /** true: audio export with all rows; false: MIDI only. */
    void setAudioMode (bool audio);
    [[nodiscard]] bool isAudioMode() const noexcept { return audioMode; }
    /** The loop's cycle in bars; a cycle longer than the limit forces a bar count (the preferred one, 1..64). */
    void setCycle (double cycleLengthBars, int limitBars, int preferredBars);
    [[nodiscard]] double getCycleBars() const noexcept { return cycleBars; }
    /** True while the whole cycle cannot be chosen. */
    [[nodiscard]] bool hasBarSelection() const noexcept { return barSelection; }
    /** Why the length is held at the longest export: "Cycle: 70 bars; an export holds at most 64"
        for a cycle past it, "70 bars typed; ..." after a typed length past it; empty otherwise. */
    [[nodiscard]] juce::String getLengthNote() const;
    [[nodiscard]] int getIdealHeight() const noexcept
    {
        return (audioMode ? audioHeight : midiOnlyHeight) + (getLengthNote().isEmpty() ? 0 : noteHeight + noteGap);
    }

    /** "1 Bar", "4 Bars", "2.50 Bars". */
    [[nodiscard]] static juce::String barsText (double bars);

    struct Caption
    {
        juce::Rectangle<int> area;
        juce::String text;
    };
    [[nodiscard]] const std::vector<Caption>& captions() const noexcept { return captionList; }

    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    ValueStepper repeatsStepper { false };
    ValueStepper barsStepper { false };
    SegmentedControl effects { { "With FX", "Dry" }, 0 };
    SwitchToggle tail { "Let Tail Ring Out" };
    SwitchToggle normalizeSwitch { "Normalize" };
    SegmentedControl format { { "16-Bit", "24-Bit", "32-Bit Float" }, 1 };
    SwitchToggle midiSwitch { "MIDI File" };
    RuledButton cancelButton { "Cancel" };
    RuledButton exportButton { "Export" };

private:
    static constexpr int noteGap = 8;

    void installBarsFormatter();
    void lengthTyped (double typedBars);
    /** Lays out again and tells the owner when the note came or went. */
    void noteChanged (bool hadNote);
    void exportNow();
    void cancel();

    double cycleBars = 2.0;
    int barLimit = maxBars;   // the longest export, in bars
    double typedBars = 0.0;   // a typed length past the limit, until the length moves off it; 0 none
    juce::Rectangle<int> noteArea;
    bool barSelection = false;
    bool audioMode = true;
    std::vector<Caption> captionList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopExportCard)
};

} // namespace zem::ui
