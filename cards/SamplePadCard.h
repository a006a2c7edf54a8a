#pragma once

#include "documents/PadRecords.h"
#include "library/SampleInspector.h"
#include "ui/SegmentedControl.h"
#include "ui/ValueStepper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace zem::ui
{

/** The sampler panel of the selected pad: a header with the pad number, its
    MIDI note and its sample name; the region editor with start, end, fades and
    gain; and the playback controls (direction, play type, pitch and fine tune,
    choke group, voices, pan). Every user edit hands the whole Pad record to
    onChange; setters never call it. Message thread only. */
class SamplePadCard : public juce::Component
{
public:
    /** A pad's region record plus pitch, fine tune, choke group, voices and pan;
        shared with the kit document. Every field is 0 or false at construction. */
    using Pad = zem::tovens::PadRecord;

    static constexpr int minPitch = -24, maxPitch = 24;   // semitones
    static constexpr int minFine = -100, maxFine = 100;   // cents
    static constexpr int maxChoke = 4;                    // 0 off, 1..4

    /** The pad's pan as a horizontal bar from L to R with its value text at the right. */
    class PanBar : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        /** Called with the new value (-1..1) after a user change. */
        std::function<void (float)> onValueChange;

        PanBar();
        ~PanBar() override;

        /** Stores the clamped value without calling back; repaints only on change. */
        void setValue (float newValue);
        [[nodiscard]] float getValue() const noexcept { return value; }

        /** "C", "L 25", "R 100". */
        [[nodiscard]] static juce::String valueText (float value);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        void setFromMouse (float x);
        void userSet (float newValue);

        float value = 0.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanBar)
    };

    /** Called with the stored pad after every user edit. */
    std::function<void (const Pad&)> onChange;

    SamplePadCard();
    ~SamplePadCard() override;

    /** Stores the pad clamped (the region by the inspector) and sets every control; silent. */
    void setPad (const Pad& newPad);
    [[nodiscard]] const Pad& getPad() const noexcept { return pad; }

    /** Below 0 hides the note box; above 127 reads 127. */
    void setMidiNote (int note);
    [[nodiscard]] int getMidiNote() const noexcept { return midiNote; }
    /** The 1-based pad number shown in the badge. */
    void setPadNumber (int number);
    [[nodiscard]] int getPadNumber() const noexcept { return padNumber; }
    /** An empty name reads "Empty". */
    void setSampleName (const juce::String& name);
    [[nodiscard]] const juce::String& getSampleName() const noexcept { return sampleName; }
    /** The engine's playhead in frames, negative for none. */
    void setPlayPosition (double frame);
    /** Makes frames [first, end) the editable range; the pad's region follows the inspector's clamp. */
    void setSampleLength (int first, int end);
    /** The pad's sample summary; the pad's region follows the inspector's clamp. */
    void setSampleData (std::shared_ptr<SampleWave> wave);
    void setPanVisible (bool shouldShow);
    [[nodiscard]] bool isPanVisible() const noexcept { return panVisible; }
    /** 1: side column of controls (the main view); any other value: stacked. */
    void setLayoutMode (int mode);
    [[nodiscard]] int getLayoutMode() const noexcept { return layoutMode; }

    /** "+12 st", "0 st", "-7 ct". */
    [[nodiscard]] static juce::String stepperText (int value, const juce::String& unit);
    /** "C4" for 60, "G9" for 127. */
    [[nodiscard]] static juce::String noteName (int note);

    /** Caption slots, in the order of their texts. */
    enum Caption : int
    {
        pitchCaption = 0,
        chokeCaption,
        voicesCaption,
        panCaption,
        directionCaption,
        typeCaption,
        captionCount
    };
    [[nodiscard]] static const juce::String& captionText (int caption);
    [[nodiscard]] juce::Rectangle<int> captionArea (int caption) const noexcept;
    [[nodiscard]] juce::Rectangle<int> getHeaderArea() const noexcept { return headerArea; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void refreshControls();
    void report();
    void layoutSideColumn (juce::Rectangle<int> inner);
    void layoutStacked (juce::Rectangle<int> inner);
    void paintHeader (juce::Graphics&);

    Pad pad;
    int padNumber = 1;
    int midiNote = -1;
    juce::String sampleName;
    juce::Rectangle<int> headerArea;
    bool panVisible = true;
    int layoutMode = 0;

public:
    SampleInspector inspector;
    SegmentedControl direction { { "Forward", "Reverse" }, 0 };
    SegmentedControl type { { "One-Shot", "Loop", "Ping-Pong" }, 0 };
    SegmentedControl chokeGroup { { "Off", "1", "2", "3", "4" }, 0 };
    SegmentedControl voices { { "Mono", "Poly" }, 0 };
    ValueStepper pitchStepper { false };
    ValueStepper fineStepper { false };

    [[nodiscard]] PanBar& getPanBar() noexcept { return *panBar; }

private:
    std::unique_ptr<PanBar> panBar;
    std::array<juce::Rectangle<int>, captionCount> captions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePadCard)
};

} // namespace zem::ui
