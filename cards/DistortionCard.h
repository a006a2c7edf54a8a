#pragma once

#include "cards/FxPairRackCardLayout.h"
#include "dsp/DriveStage.h"
#include "ui/OrderHandle.h"
#include "ui/RingKnob.h"
#include "ui/SegmentedControl.h"
#include "ui/SwitchToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace zem::ui
{

/** The panel of one drive stage: on switch, style, drive, output level and mix, with
    a picture of what the stage does to a test sine (the dry sine dashed, the shaped
    one solid, the difference filled). The controls are the card's state: the owner
    reads them after onChange and pushes stored values in without notification. The
    picture runs a private zem::dsp::DriveStage and is recomputed only when style,
    drive, level or mix change. Message thread. */
class DistortionCard : public juce::Component
{
public:
    /** Called after any control changed through the user or a notifying setter. */
    std::function<void()> onChange;

    /** Samples kept for the picture: two periods of the test sine. */
    static constexpr int pictureSamples = 819;

    DistortionCard();
    ~DistortionCard() override;

    /** Drive-stage style 0 soft clip, 1 hard clip, 2 overdrive, 3 foldback, 4 bitcrusher;
        other values change nothing. */
    void setStyle (int style, juce::NotificationType notification);
    [[nodiscard]] int getStyle() const noexcept;
    void setOrderNumber (int number);
    [[nodiscard]] int getOrderNumber() const noexcept { return orderNumber; }

    /** The linear output gain the owner applies to its drive stage: Level / 50, so
        50 % is unity and 100 % doubles (the stage takes 0..DriveStage::maxLevel). */
    [[nodiscard]] float outputLevel() const noexcept;
    [[nodiscard]] static float outputLevelFor (double levelPercent) noexcept;

    /** Recomputes the picture when its key changed; paint calls it. */
    void render();
    [[nodiscard]] const std::vector<float>& drySamples() const noexcept { return dry; }
    [[nodiscard]] const std::vector<float>& shapedSamples() const noexcept { return shaped; }
    [[nodiscard]] float getLevelRange() const noexcept { return levelRange; }
    /** How many times the stage has been run for the picture (for tests). */
    [[nodiscard]] int renderCount() const noexcept { return renders; }

    [[nodiscard]] juce::Rectangle<int> curveArea() const noexcept { return curveRect; }
    [[nodiscard]] juce::Rectangle<int> captionArea() const noexcept { return captionRow; }
    [[nodiscard]] bool isCompactLayout() const noexcept { return compactLayout; }

    void paint (juce::Graphics&) override;
    void resized() override;

    SwitchToggle onSwitch;
    SwitchToggle autoLevel { "Auto Level" };
    SegmentedControl styleSelector { { "Overdrive", "Hard Clip", "Soft Clip", "Foldback", "BitCrusher" }, 0 };
    RingKnob driveKnob { "Drive" };
    RingKnob levelKnob { "Level" };
    RingKnob mixKnob { "Mix" };

private:
    /** Level alpha from Auto Level, repaint, then the owner. */
    void changed();
    void paintCurve (juce::Graphics&);

    zem::dsp::DriveStage curveStage;
    std::vector<float> dry, shaped;
    float levelRange = 1.15f;
    std::array<double, 4> pictureKey { -1.0, -1.0, -1.0, -1.0 };
    int renders = 0;
    int orderNumber = 1;

public:
    OrderHandle orderHandle;

private:
    bool compactLayout = false;
    juce::Rectangle<int> curveRect;
    juce::Rectangle<int> captionRow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DistortionCard)
};

} // namespace zem::ui
