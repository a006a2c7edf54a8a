#pragma once

#include "cards/CompCardDrawing.h"
#include "ui/RingKnob.h"
#include "ui/SegmentedControl.h"
#include "ui/SwitchToggle.h"
#include "ui/ToggleChip.h"
#include "ui/Tooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace zem::ui
{

/** The master bus's three-band compressor: on switch, "Bass Mono" with its
    split, two crossovers and per band a threshold, ratio, make-up gain and
    solo. The centre is a live spectrum of the master output on a log axis
    (20 Hz..20 kHz) in which the crossovers, the split and each threshold are
    dragged, with each band's gain reduction. The controls are the state; the
    owner feeds meters and samples about 30 times a second. Below 360 pixels
    of height only the selected band's controls show. Message thread. */
class CompMultibandCard : public juce::Component, public PartTooltipClient, private juce::ComponentListener
{
public:
    struct Band
    {
        explicit Band (int index);

        RingKnob threshold { "Threshold" }; // dB, -40..0
        RingKnob ratio { "Ratio" };         // 1..8, logarithmic
        RingKnob gain { "Gain" };           // make-up dB, -12..12
        ToggleChip solo { "S", 1 };
        juce::Rectangle<int> area; // the band's row in the full layout, else empty
    };

    static constexpr int bandCount = 3;
    static constexpr int spectrumPoints = 200;
    static constexpr int maxFftSize = 4096;
    static constexpr int fullLayoutHeight = 360;
    /** Drag targets. */
    static constexpr int dragNone = 0, dragLowCrossover = 1, dragHighCrossover = 2, dragBassMono = 3,
                         dragThreshold = 4;

    /** Called after any user change. */
    std::function<void()> onChange;

    SwitchToggle enableSwitch;
    SwitchToggle bassMonoSwitch { "Bass Mono" };
    SegmentedControl bandSelector { { "Low", "Mid", "High" }, 0 };
    int selectedBand = 0;
    int orderNumber = 1;
    std::array<Band, bandCount> bands { Band (0), Band (1), Band (2) };
    float lowCrossover = 150.0f;      // Hz
    float highCrossover = 2500.0f;    // Hz
    float bassMonoFrequency = 120.0f; // Hz
    std::array<float, bandCount> bandMeters {}; // dB of gain reduction, never negative
    std::vector<float> spectrum;                // 200 display levels, dB; empty until the first analysis
    int dragTarget = dragNone;
    int dragBand = 0;
    juce::Rectangle<int> spectrumArea;

    CompMultibandCard();
    ~CompMultibandCard() override;

    RingKnob& thresholdKnob (int band) noexcept;
    RingKnob& ratioKnob (int band) noexcept;
    RingKnob& gainKnob (int band) noexcept;
    ToggleChip& bandSwitch (int band) noexcept;

    /** Low clamped to 60..7500 Hz, high to 1.6 x low..12000 Hz; a change repaints and (with notify) reports. */
    void setCrossovers (float low, float high, bool notify);
    /** A band's gain reduction in dB (negative and non-finite values become 0); bands outside 0..2 are ignored. */
    void setBandMeter (int band, float gainReductionDb);
    /** Analyses the newest output samples (Hann window, up to 4096 points) into the display levels. */
    void pushSpectrum (const float* samples, int count, double sampleRate);
    /** Shows a band's controls in the compact layout. */
    void selectBand (int band);

    /** Below 360 pixels of height. */
    [[nodiscard]] bool isCompactLayout() const noexcept { return getHeight() < fullLayoutHeight; }
    /** The spectrum's plot inside spectrumArea. */
    [[nodiscard]] juce::Rectangle<float> plotArea() const noexcept;
    [[nodiscard]] float xForFrequency (float hz) const noexcept;
    [[nodiscard]] float frequencyAtX (float x) const noexcept;
    [[nodiscard]] float yForThreshold (float db) const noexcept;

    struct Hit
    {
        int target = dragNone;
        int band = 0;
    };
    /** What a press at a point of the card grabs in the picture. */
    [[nodiscard]] Hit hitAt (juce::Point<float> position) const noexcept;

    /** The level the empty spectrum shows at display point k (0..199). */
    [[nodiscard]] static float placeholderLevel (int k) noexcept;
    /** "-18 dB" and the gain reduction text "GR -3.2" or "GR 0.0". */
    [[nodiscard]] static juce::String thresholdLabel (double db);
    [[nodiscard]] static juce::String gainReductionLabel (float db);

    /** The picture's drag targets (as hitAt finds them) and the plot behind them. */
    std::vector<Part> tooltipParts() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void userChanged();
    [[nodiscard]] bool bassMonoShown() const noexcept;
    [[nodiscard]] int bandAtX (float x) const noexcept;
    [[nodiscard]] static juce::Colour bandColour (int band);
    void componentVisibilityChanged (juce::Component&) override;

    void paintBandHeader (juce::Graphics&, int band) const;
    void paintSpectrum (juce::Graphics&, juce::Rectangle<float> plot, bool compact, bool on) const;
    void paintBandOverlay (juce::Graphics&, juce::Rectangle<float> plot, bool compact, bool on) const;
    void paintCrossover (juce::Graphics&, juce::Rectangle<float> plot, bool compact, float hz, bool isLow) const;
    void paintBassMono (juce::Graphics&, juce::Rectangle<float> plot) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompMultibandCard)
};

} // namespace zem::ui
