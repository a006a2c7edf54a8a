#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

/** A slider that goes back to its default on a double click or from its
    right-click menu ("Reset to Default"). Both resets notify synchronously,
    like a drag. Message thread only. */
template <typename SliderType = juce::Slider>
class ResetSlider : public SliderType
{
public:
    /** The value a reset restores. */
    double defaultValue = 0.0;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isRightButtonDown())
        {
            juce::PopupMenu menu;
            menu.addItem (1, "Reset to Default");
            juce::Component::SafePointer<ResetSlider> self (this);
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self] (int result) {
                if (result == 1 && self != nullptr)
                    self->resetToDefault();
            });
            return;
        }
        if (e.getNumberOfClicks() >= 2)
        {
            resetToDefault();
            return;
        }
        SliderType::mouseDown (e);
    }

    void resetToDefault() { this->setValue (defaultValue, juce::sendNotificationSync); }
};

namespace zem::ui
{

/** The sixteen-channel mixer page: per channel a strip of five knobs (volume,
    pan, send A, send B, filter cutoff) with typeable value labels, a "Filter"
    switch, mute and solo buttons and a numbered activity badge; a caption
    column on the left names the rows.

    Holds no audio state: every user edit goes out through one of the seven
    callbacks with the channel index, and the owner pushes stored values back
    through setters that never call back. The 128 knobs and buttons are cached
    as images and drawn by a private look-and-feel; an activity update repaints
    only the channel's badge. Message thread only. */
class MixerWidget : public juce::Component
{
public:
    static constexpr int maxChannels = 16;
    static constexpr int captionColumn = 76;  // left of the first strip
    static constexpr int badgeSize = 28;
    static constexpr double minVolumeDb = -60.0, maxVolumeDb = 6.0;
    static constexpr double defaultVolumeDb = -6.0;
    static constexpr double defaultCutoff = 0.5663; // about 1 kHz

    /** Value kinds of the five knob rows, in row order. */
    enum Kind : int
    {
        volumeKind = 0,
        panKind = 1,
        sendAKind = 2,
        sendBKind = 3,
        cutoffKind = 4,
    };

    std::function<void (int channel, double db)> onVolume;
    std::function<void (int channel, double pan)> onPan;             // -1 left .. +1 right
    std::function<void (int channel, int send, double level)> onSend; // send 0 or 1, level 0..1
    std::function<void (int channel, double position)> onCutoff;     // 0..1, 20 x 1000^position Hz
    std::function<void (int channel, bool enabled)> onFilter;
    std::function<void (int channel, bool muted)> onMute;
    std::function<void (int channel, bool soloed)> onSolo;

    /** One channel's controls. */
    struct Strip
    {
        ResetSlider<juce::Slider> volume, pan, sendA, sendB, cutoff;
        std::array<juce::Label, 5> valueLabels;
        juce::TextButton filterButton { "Filter" }, muteButton { "M" }, soloButton { "S" };
        float activityLevel = 0.0f;
        juce::Colour activityColour {};
        bool filterEnabled = false;

        /** The knob of a row, by Kind. */
        [[nodiscard]] ResetSlider<juce::Slider>& knob (int kind) noexcept;
        [[nodiscard]] const ResetSlider<juce::Slider>& knob (int kind) const noexcept;
    };

    MixerWidget();
    ~MixerWidget() override;

    /** Clamped to 1..16; strips from the count on are hidden. */
    void setChannelCount (int count);
    [[nodiscard]] int getChannelCount() const noexcept { return channelCount; }

    // Setters: never call back; a channel outside the visible strips or a send
    // other than 0 or 1 is ignored. The knob's range and step apply.
    void setVolume (int channel, double db);
    void setPan (int channel, double pan);
    void setSend (int channel, int send, double level);
    void setCutoff (int channel, double position);
    void setMute (int channel, bool muted);
    void setSolo (int channel, bool soloed);
    void setFilterEnabled (int channel, bool enabled);
    /** Level clamped to 0..1; a transparent colour draws in "shell.accent". Repaints only the badge, only on change. */
    void setChannelActivity (int channel, float level, juce::Colour colour);
    /** Row caption and the send knobs' tooltips (name + " level"). */
    void setSendName (int send, const juce::String& name);
    /** "Pre Fader" or "Post Fader" under the send's row caption; empty for none. */
    void setSendTapText (int send, const juce::String& text);

    [[nodiscard]] const juce::String& getSendName (int send) const;
    [[nodiscard]] const juce::String& getSendTapText (int send) const;

    /** Pushes theme colours into the value labels and repaints. */
    void applyColours();

    [[nodiscard]] Strip& strip (int channel) noexcept { return strips[(size_t) channel]; }
    [[nodiscard]] const Strip& strip (int channel) const noexcept { return strips[(size_t) channel]; }

    /** The channel's badge, in widget coordinates. */
    [[nodiscard]] juce::Rectangle<int> badgeArea (int channel) const noexcept;
    /** Strip width and row height of the current layout. */
    [[nodiscard]] int stripWidth() const noexcept;
    [[nodiscard]] int rowHeight() const noexcept;

    /** The text a value label shows for a knob value. */
    [[nodiscard]] static juce::String valueText (int kind, double value);
    /** A typed text read for a knob, already clamped to its range; none when it cannot be read. */
    [[nodiscard]] static std::optional<double> parseValue (int kind, const juce::String& text);
    /** Cutoff knob position to hertz: 20 x 1000^position. */
    [[nodiscard]] static double cutoffHz (double position) noexcept;
    /** Width of the value label column, measured once per process. */
    [[nodiscard]] static int labelColumnWidth();

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    [[nodiscard]] bool isVisibleChannel (int channel) const noexcept { return channel >= 0 && channel < channelCount; }
    /** Puts the formatted knob values into the strip's labels, leaving a label being typed into alone. */
    void refreshLabels (int channel);
    void knobMoved (int channel, int kind);
    void labelTyped (int channel, int kind);
    void showStrip (int channel, bool visible);
    [[nodiscard]] juce::Colour badgeFill (const Strip&) const;
    void paintCaptions (juce::Graphics&, int rh);

    std::array<juce::String, 2> sendNames { "Send A", "Send B" };
    std::array<juce::String, 2> tapTexts;
    std::unique_ptr<juce::LookAndFeel_V4> controlsLook;
    std::array<Strip, maxChannels> strips;
    int channelCount = maxChannels;
    std::array<bool, maxChannels> labelsShown {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerWidget)
};

} // namespace zem::ui
