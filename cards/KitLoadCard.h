#pragma once

#include "documents/PadRecords.h"
#include "ui/RuledButton.h"
#include "ui/SwitchToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zem::ui
{

/** The dialog card shown before a kit file is applied: it names the kit,
    always loads the drum cells, and asks whether to replace the mixer and the
    ring assignments. "Load" or Return hands the choice to onLoad; "Cancel" or
    Escape calls onCancel. Keeps no state beyond its controls. Message thread. */
class KitLoadCard : public juce::Component
{
public:
    /** What a kit load replaces besides the drum cells; shared with the kit document. */
    using Options = zem::tovens::KitLoadOptions;

    static constexpr int idealHeight = 252;

    std::function<void (const Options&)> onLoad;
    std::function<void()> onCancel;

    KitLoadCard();
    ~KitLoadCard() override;

    [[nodiscard]] Options getOptions() const;
    /** Sets both switches without notification. */
    void setOptions (const Options& options);
    void setKitName (const juce::String& name);
    [[nodiscard]] const juce::String& getKitName() const noexcept { return kitName; }
    [[nodiscard]] int getIdealHeight() const noexcept { return idealHeight; }

    struct Caption
    {
        juce::Rectangle<int> area;
        juce::String text;
    };
    [[nodiscard]] const std::vector<Caption>& captions() const noexcept { return captionList; }
    [[nodiscard]] juce::Rectangle<int> getKitNameArea() const noexcept { return kitNameArea; }

    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    SwitchToggle drumCells { "Drum Cells" };
    SwitchToggle replaceMixer { "Replace Mixer" };
    SwitchToggle ringAssignments { "Ring Assignments" };
    RuledButton cancelButton { "Cancel" };
    RuledButton loadButton { "Load" };

private:
    void load();
    void cancel();

    juce::String kitName;
    juce::Rectangle<int> kitNameArea;
    std::vector<Caption> captionList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitLoadCard)
};

} // namespace zem::ui
