#pragma once

#include "view/MainPanels.h"
#include "view/ViewContext.h"

#include "ui/RuledButton.h"
#include "ui/SelectBox.h"
#include "ui/SwitchToggle.h"

namespace zem::tovens
{

class DocumentCommands;

/** The header's caption row: the ring presets ("Rings" with its box, the
    previous and next chevrons, "Save" and "Load"), the arbitration and accent
    switches in the middle ("Mono Rings", "Inner", "Outer", "Velocity"), and
    the kits at the right end ("Kit" with its box, chevrons, "Save" and
    "Load"). Choosing a built-in preset sets the rings at once; a preset file
    is read first; a kit opens the load card. Message thread only. */
class CaptionRow final : public CaptionLayer
{
public:
    CaptionRow (const ViewContext& context, DocumentCommands& commands);

    void resized() override;
    void lookAndFeelChanged() override;
    /** What the row shows of the changed state. */
    void refresh (ViewChanges changes);

    /** The documents' hooks: the preset box with the built-in entries then the files; the kit box. */
    void showRingsPresetBox (const juce::StringArray& presetNames, int selectedId);
    void showKitBox (const juce::StringArray& names, int selectedId);
    /** The preset box names the preset whose rings the model holds, or none. */
    void refreshRingsPresetList();
    /** The kit box names the kit last loaded or saved that the pads still hold, or none. */
    void refreshKitSelection();
    /** Steps the kit box and opens the load card of the kit stepped onto. */
    void stepKit (int delta);
    void stepRingsPreset (int delta);

    ChevronButton ringsPresetPrev { false };
    ChevronButton ringsPresetNext { true };
    zem::ui::RuledButton ringsPresetSave { "save" };
    zem::ui::RuledButton ringsPresetLoad { "load" };
    zem::ui::SelectBox ringsPresetBox;
    zem::ui::SwitchToggle monoRingsToggle { "Mono Rings" };
    zem::ui::SwitchToggle velocityToggle { "Velocity" };
    zem::ui::RuledButton innerButton { "Inner" };
    zem::ui::RuledButton outerButton { "Outer" };
    zem::ui::SelectBox kitBox;
    ChevronButton kitPrev { false };
    ChevronButton kitNext { true };
    zem::ui::RuledButton kitSave { "save" };
    zem::ui::RuledButton kitLoad { "load" };

private:
    void applyRingsPresetChoice();
    void updateArbitrationButtons();
    void showModelFlags();

    const ViewContext& ctx;
    DocumentCommands& commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptionRow)
};

} // namespace zem::tovens
