#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zem::ui
{

/** The library's play/stop button: a triangle while idle, a square while a
    preview is shown. Its accessible title follows ("Play" or "Stop"). */
class PlayButton final : public juce::Button
{
public:
    PlayButton();

    /** Stores the flag; a change retitles and repaints. */
    void setPlaying (bool isPlaying);
    [[nodiscard]] bool isPlaying() const noexcept { return playing; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    bool playing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayButton)
};

/** The "Preview Volume" bar, -60..+6 dB: a two-piece scale with -24 dB at one
    third of its length, the value text in the right 58 px. Takes keyboard
    focus: arrows step 1 dB; double click gives 0 dB. */
class VolumeBar final : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr float minDb = -60.0f;
    static constexpr float maxDb = 6.0f;
    static constexpr int textWidth = 58;

    VolumeBar();

    /** New value in dB after a user change (not after a silent set). */
    std::function<void (float)> onChange;

    /** Clamps; a change stores, repaints and (when asked) calls onChange. */
    void setValueDb (float db, juce::NotificationType notification = juce::sendNotification);
    [[nodiscard]] float getValueDb() const noexcept { return valueDb; }

    /** The x of a value on the track, in the bar's coordinates. */
    [[nodiscard]] float dbToX (float db) const noexcept;
    /** Sets the value under an x: -60 left of the usable length, 0.5 dB steps, a snap to 0 within 0.6 dB. */
    void setFromX (float x);

    /** "−∞ dB" at -60 or below, else a sign (none within 0.05 of 0), one decimal and " dB". */
    [[nodiscard]] static juce::String formatDb (float db);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    [[nodiscard]] juce::Rectangle<float> track() const noexcept;

    float valueDb = -6.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeBar)
};

} // namespace zem::ui
