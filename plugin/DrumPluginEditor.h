#pragma once

#include "engine/TransportClock.h"
#include "plugin/HostKeys.h"
#include "plugin/PluginDrumHost.h"
#include "ui/HoverTooltips.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace zem::tovens
{

class ZemTovensAudioProcessor;

/** Size rules of the plug-in's editor: the main view has one design size and
    is scaled as a whole. */
namespace editorsize
{
    inline constexpr int designWidth = 1440;
    inline constexpr int designHeight = 932;
    inline constexpr int minWidth = 864, minHeight = 559; // the stand-alone's smallest size, 60 % of the design
    inline constexpr int maxWidth = 4320, maxHeight = 2796;
    inline constexpr double aspectRatio = static_cast<double> (designWidth) / designHeight;

    /** The smallest width the editor tells its host. A host fits a size to
        the aspect ratio and rounds up (JUCE's VST3 wrapper, in floats): at
        559 pixels high the ratio's width is 863.7, which a limit of 864 would
        push up to 864 and the height with it to 560. With this limit it is
        rounded up to 864 x 559, the smallest size. */
    inline constexpr int minWidthLimit = minWidth - 1;

    /** Without a display to measure, the editor opens as on the smallest
        common screen, so that it fits wherever it opens. */
    inline constexpr int smallScreenWidth = 1366, smallScreenHeight = 768;

    /** The opening size for a display's user area (none known: a small
        screen's): the design fitted into the area less 48 x 96 pixels, never
        below 60 %. */
    [[nodiscard]] juce::Point<int> initialSize (std::optional<juce::Rectangle<int>> displayUserArea);

    /** The view's transform in an editor of this size: scaled uniformly by
        min(width / 1440, height / 932) and centred. */
    [[nodiscard]] juce::AffineTransform viewTransform (int width, int height);
} // namespace editorsize

/** The plug-in's editor: the host adapter, the clock the view is handed and
    the main view (DrumWindow, built on `host`) at its design size, scaled
    uniformly and centred in the editor. It answers the smallest size until
    it is on screen, then grows to its opening size; keys the view does not
    use go on to the host (HostKeys). Message thread. */
class DrumPluginEditor final : public juce::AudioProcessorEditor
{
public:
    explicit DrumPluginEditor (ZemTovensAudioProcessor& processor);
    ~DrumPluginEditor() override;

    void resized() override;
    /** The view's keys first; those it does not use go on to the host. */
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    /** Once on screen: from the smallest size to the opening size. */
    void parentHierarchyChanged() override;

    [[nodiscard]] DrumUiHost& getHost() noexcept { return host; }
    [[nodiscard]] juce::Component& getView() noexcept { return *view; }
    [[nodiscard]] zem::ui::HoverTooltips& getTooltipWindow() noexcept { return *tooltips; }

private:
    std::unique_ptr<juce::Component> makeView (ZemTovensAudioProcessor& processor);

    TransportClock transportClock;  // before the host, which points at it
    PluginDrumHost host;
    std::unique_ptr<juce::Component> view;
    std::unique_ptr<zem::ui::HoverTooltips> tooltips; // the editor's one, drawn by the view's look-and-feel
    HostKeys hostKeys;
    juce::Point<int> openingSize; // the design fitted to the display (editorsize::initialSize)
    bool grownToOpeningSize = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumPluginEditor)
};

} // namespace zem::tovens
