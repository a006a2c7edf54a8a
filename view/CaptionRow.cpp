/*
 * Connects one row of controls to the ring model and the document commands, in both directions.
 * Going out, the switches and ring presets change the model inside a RingModelEdit, while saving,
 * loading and kit choices go through DocumentCommands. Coming back, refresh reads the model and
 * the shared state and sets the controls without notification, because a notifying change would
 * run the same handlers as a user's pick. Both boxes turn item ids into positions in the file
 * arrays of ctx.state, so the names given to showRingsPresetBox and showKitBox must stand in the
 * order of those arrays.
 */
#include "view/CaptionRow.h"

#include "documents/DocumentFiles.h"
#include "documents/KitDocument.h"
#include "documents/RingPresetDocument.h"
#include "engine/RingModel.h"
#include "theme/LegacyColourSet.h"
#include "ui/CardDrawing.h"
#include "view/DocumentCommands.h"
#include "view/ViewLooks.h"

#include <algorithm>
#include <array>

namespace zem::tovens
{
namespace
{
// Looked up by box id minus 1, so the order here must match builtInPresetTitles entry for entry.
constexpr std::array<const char*, 5> builtInPresetNames { "all8", "all16", "doubles", "triple", "allprime" };
constexpr std::array<const char*, 5> builtInPresetTitles { "All 8", "All 16", "Doubles", "Triple", "All Primes" };

// Pixel sizes used by resized; its groupWidth formula has groupGap worked into a literal, so a
// change of groupGap must be made there too.
constexpr int chevronWidth = 28;
constexpr int presetBoxWidth = 150;
constexpr int captionGap = 6;
constexpr int switchHeight = 24;
constexpr int groupGap = 16;
} // namespace

// The preset box is filled before its onChange is set and before refreshRingsPresetList selects an
// entry, since an id can only be selected once its item exists. The kit box gets its items later,
// through showKitBox.
CaptionRow::CaptionRow (const ViewContext& context, DocumentCommands& c) : ctx (context), commands (c)
{
    // The arbitration and accent switches.
    for (juce::Component* control : std::initializer_list<juce::Component*> { &monoRingsToggle, &innerButton, &outerButton, &velocityToggle })
        addAndMakeVisible (*control);
    monoRingsToggle.setTooltip ("Mono rings: one ring wins a collided step");
    innerButton.setTooltip ("Inner ring wins arbitration when Mono Rings is on");
    outerButton.setTooltip ("Outer ring wins arbitration when Mono Rings is on");
    velocityToggle.setTooltip ("Velocity: hits follow the metric-stratum accent");

    monoRingsToggle.onClick = [this] {
        // The edit lives to the end of the handler, so the flip and the read back for the switch
        // both fall inside it.
        const RingModelEdit edit (ctx.host);
        ctx.ringModel.monoRings = ! ctx.ringModel.monoRings;
        looks::setToggleStateQuietly (monoRingsToggle, ctx.ringModel.monoRings);
    };
    velocityToggle.onClick = [this] {
        {
            // The inner braces end the edit before the accent change is announced, so whatever the
            // announcement sets off runs after it.
            const RingModelEdit edit (ctx.host);
            ctx.ringModel.accentOn = ! ctx.ringModel.accentOn;
            looks::setToggleStateQuietly (velocityToggle, ctx.ringModel.accentOn);
        }
        ctx.announce (ViewChange::accent);
    };
    innerButton.onClick = [this] {
        {
            // This edit closes before updateArbitrationButtons opens its own, so the two do not
            // nest here.
            const RingModelEdit edit (ctx.host);
            ctx.ringModel.innerPriority = true;
        }
        updateArbitrationButtons();
    };
    outerButton.onClick = [this] {
        {
            const RingModelEdit edit (ctx.host);
            ctx.ringModel.innerPriority = false;
        }
        updateArbitrationButtons();
    };
    looks::setToggleStateQuietly (monoRingsToggle, ctx.ringModel.monoRings);
    looks::setToggleStateQuietly (velocityToggle, ctx.ringModel.accentOn);
    updateArbitrationButtons();

    // Ring presets.
    ringsPresetSave.setButtonText ("Save");
    ringsPresetLoad.setButtonText ("Load");
    for (juce::Component* control : std::initializer_list<juce::Component*> { &ringsPresetBox, &ringsPresetPrev, &ringsPresetNext,
                                                                               &ringsPresetSave, &ringsPresetLoad })
        addAndMakeVisible (*control);
    looks::setChevronLook (ringsPresetPrev, ringsPresetNext);
    ringsPresetBox.setTooltip ("Ring configuration preset");
    ringsPresetPrev.setTooltip ("Previous rings preset");
    ringsPresetNext.setTooltip ("Next rings preset");
    ringsPresetSave.setTooltip ("Save the current ring patterns as a preset");
    ringsPresetLoad.setTooltip ("Load a saved ring-pattern preset");
    {
        juce::StringArray saved;
        for (const auto& f : ctx.state.ringPresetFiles)
            saved.add (f.getFileNameWithoutExtension());
        // Id 0 selects nothing; refreshRingsPresetList below then picks the entry that matches the
        // model, if there is one.
        showRingsPresetBox (saved, 0);
    }
    ringsPresetBox.onChange = [this] { applyRingsPresetChoice(); };
    ringsPresetPrev.onClick = [this] { stepRingsPreset (-1); };
    ringsPresetNext.onClick = [this] { stepRingsPreset (1); };
    ringsPresetSave.onClick = [this] { commands.saveRingsPreset(); };
    ringsPresetLoad.onClick = [this] { commands.loadRingsPreset(); };
    refreshRingsPresetList();

    // Kits.
    kitSave.setButtonText ("Save");
    kitLoad.setButtonText ("Load");
    for (juce::Component* control : std::initializer_list<juce::Component*> { &kitBox, &kitSave, &kitLoad, &kitPrev, &kitNext })
        addAndMakeVisible (*control);
    looks::setChevronLook (kitPrev, kitNext);
    kitSave.setTooltip ("Save the 16-pad kit setup");
    kitLoad.setTooltip ("Load a 16-pad kit setup");
    kitPrev.setTooltip ("Previous kit preset");
    kitNext.setTooltip ("Next kit preset");
    kitBox.setTooltip ("Kit preset");
    kitSave.onClick = [this] { commands.saveKit(); };
    kitLoad.onClick = [this] { commands.loadKit(); };
    kitPrev.onClick = [this] { stepKit (-1); };
    kitNext.onClick = [this] { stepKit (1); };
    kitBox.onChange = [this]
    {
        const int index = kitBox.getSelectedItemIndex();
        // The index is negative when nothing is selected, and the file array may be shorter than
        // the box's list, so both ends are checked before getReference, which needs a valid index.
        if (index >= 0 && index < ctx.state.kitFiles.size())
            commands.openKitLoadCard (ctx.state.kitFiles.getReference (index).getFullPathName());
    };
}

//==============================================================================
void CaptionRow::lookAndFeelChanged()
{
    CaptionLayer::lookAndFeelChanged();
    const auto& c = zem::ui::activeLegacyColours();
    // The colours are copied into the controls, so a new look reaches them only by setting them
    // again, together with the on state.
    for (auto [toggle, on] : { std::pair<juce::Button*, bool> { &monoRingsToggle, ctx.ringModel.monoRings },
                               std::pair<juce::Button*, bool> { &velocityToggle, ctx.ringModel.accentOn } })
    {
        toggle->setColour (juce::ToggleButton::tickColourId, c.shellAccent);
        toggle->setColour (juce::ToggleButton::textColourId, c.shellText);
        looks::setToggleStateQuietly (*toggle, on);
    }
    looks::setToggleLook (innerButton, ctx.ringModel.innerPriority, c.shellAccentScale);
    looks::setToggleLook (outerButton, ! ctx.ringModel.innerPriority, c.shellAccentScale);
    looks::setChevronLook (kitPrev, kitNext);
    looks::setChevronLook (ringsPresetPrev, ringsPresetNext);
}

// Places the ring controls from the left edge and the kit controls from the right edge inwards,
// then centres the switches in what is left between them.
void CaptionRow::resized()
{
    const auto row = getLocalBounds();
    const int h = row.getHeight();
    // The captions are added anew on each layout; without clearing, every resize would leave the
    // old ones behind.
    captions.clear();

    int left = row.getX();
    const int ringsCaption = juce::roundToInt (zem::ui::cardTextWidth ("Rings")) + 8;
    captions.push_back ({ { left, 0, ringsCaption, h }, "Rings" });
    left += ringsCaption;
    auto placeLeft = [&] (juce::Component& c, int width) {
        c.setBounds (left, 0, width, h);
        left += width + captionGap;
    };
    placeLeft (ringsPresetPrev, chevronWidth);
    placeLeft (ringsPresetBox, presetBoxWidth);
    placeLeft (ringsPresetNext, chevronWidth);
    placeLeft (ringsPresetSave, ringsPresetSave.getPreferredWidth());
    placeLeft (ringsPresetLoad, ringsPresetLoad.getPreferredWidth());

    int right = row.getRight();
    auto placeRight = [&] (juce::Component& c, int width) {
        right -= width;
        c.setBounds (right, 0, width, h);
        right -= captionGap;
    };
    placeRight (kitLoad, kitLoad.getPreferredWidth());
    placeRight (kitSave, kitSave.getPreferredWidth());
    placeRight (kitNext, chevronWidth);
    placeRight (kitBox, presetBoxWidth);
    placeRight (kitPrev, chevronWidth);
    // Gives back the gap taken after the last control, so the caption ends right at the
    // previous-kit chevron.
    right += captionGap;
    const int kitCaption = juce::roundToInt (zem::ui::cardTextWidth ("Kit")) + 8;
    right -= kitCaption;
    captions.push_back ({ { right, 0, kitCaption, h }, "Kit" });

    // Inner and Outer share the wider of their two widths, so the pair looks even.
    const int m = std::max (innerButton.getPreferredWidth(), outerButton.getPreferredWidth());
    const int monoW = monoRingsToggle.getPreferredWidth();
    const int velocityW = velocityToggle.getPreferredWidth();
    // Two gaps of 16 less the 2 shared border pixels make 30, or 15 per button: with m = 50 the
    // gaps and buttons take 16 + 50 - 2 + 50 + 16 = 130 = 2 * (50 + 15).
    const int groupWidth = 2 * (m + 15) + monoW + velocityW;
    // With left 500, right 1000 and a group of 300, x is 600. When the group is wider than the
    // space, the max keeps it from sliding left over the ring controls.
    int x = left + std::max (0, (right - left - groupWidth) / 2);
    monoRingsToggle.setBounds (x, 2, monoW, switchHeight);
    x += monoW + groupGap;
    innerButton.setBounds (x, 0, m, h);
    x += m - 2; // the two buttons share their touching border
    outerButton.setBounds (x, 0, m, h);
    x += m + groupGap;
    velocityToggle.setBounds (x, 2, velocityW, switchHeight);
    repaint();
}

//==============================================================================
void CaptionRow::refresh (ViewChanges changes)
{
    if (changes.has (ViewChange::ringControls))
        showModelFlags();
    // Every change of the state ends in a history step (or an undo or redo),
    // so both boxes follow what the model and the pads hold now.
    if (changes.hasAny (ViewChange::ringControls | ViewChange::ringPattern | ViewChange::history))
        refreshRingsPresetList(); // the preset whose rings these are, or none
    if (changes.hasAny (ViewChange::kitSelection | ViewChange::history))
        refreshKitSelection();
}

void CaptionRow::refreshKitSelection()
{
    // Stored in the shared state as well as shown, because the kit items' own actions compare
    // against it.
    ctx.state.selectedKit = heldKitId (ctx.documents());
    // A notification here would run onChange and open the load card without the user having picked
    // a kit.
    kitBox.setSelectedId (ctx.state.selectedKit, juce::dontSendNotification);
}

void CaptionRow::showModelFlags()
{
    looks::setToggleStateQuietly (monoRingsToggle, ctx.ringModel.monoRings);
    looks::setToggleStateQuietly (velocityToggle, ctx.ringModel.accentOn);
    updateArbitrationButtons();
}

void CaptionRow::updateArbitrationButtons()
{
    // The flag is copied out under the edit, and the buttons are styled after it has ended.
    bool inner = true;
    {
        const RingModelEdit edit (ctx.host);
        inner = ctx.ringModel.innerPriority;
    }
    const auto onColour = zem::ui::activeLegacyColours().shellAccentScale;
    looks::setToggleLook (innerButton, inner, onColour);
    looks::setToggleLook (outerButton, ! inner, onColour);
    innerButton.setActive (inner);
    outerButton.setActive (! inner);
}

//==============================================================================
void CaptionRow::showRingsPresetBox (const juce::StringArray& presetNames, int selectedId)
{
    ringsPresetBox.clear (juce::dontSendNotification);
    // Built-in entries take ids 1 to 5, leaving 0 free to mean no selection.
    for (size_t i = 0; i < builtInPresetTitles.size(); ++i)
        ringsPresetBox.addItem (builtInPresetTitles[i], (int) i + 1);
    // File i gets firstRingPresetFileId + i; applyRingsPresetChoice subtracts the same base to
    // find the file again.
    for (int i = 0; i < presetNames.size(); ++i)
        ringsPresetBox.addItem (presetNames[i], firstRingPresetFileId + i);
    ringsPresetBox.setSelectedId (selectedId, juce::dontSendNotification);
}

void CaptionRow::refreshRingsPresetList()
{
    int id = 0;
    {
        const RingModelEdit edit (ctx.host);
        id = matchingRingsPresetId (ctx.ringModel, ctx.state.ringPresetDocuments);
    }
    ringsPresetBox.setSelectedId (id, juce::dontSendNotification);
}

void CaptionRow::applyRingsPresetChoice()
{
    const int id = ringsPresetBox.getSelectedId();
    // No entry is selected, so there is nothing to apply and the box is matched to the model
    // again.
    if (id < 1)
    {
        refreshRingsPresetList();
        return;
    }

    if (id <= (int) builtInPresetNames.size())
    {
        const RingModelEdit edit (ctx.host);
        // Id 3, for example, reads index 2, "doubles". The model changes first, so the
        // announcement and the publishing that follow both find the new rings.
        ctx.ringModel.applyPreset (rings::presetByName (builtInPresetNames[(size_t) id - 1]));
        ctx.announce (ViewChange::ringControls);
        ctx.host.publishRingModel();
        return;
    }

    // A file that cannot be read or holds no object changes nothing, without a
    // message; the box goes back to what the rings are.
    const int file = id - firstRingPresetFileId;
    const auto& files = ctx.state.ringPresetFiles;
    // An id between the built-in ones and the first file id gives a negative index; that and an
    // index past the end yield an empty var, which the object check below turns away.
    const auto preset = file >= 0 && file < files.size() ? DocumentCommands::readJsonFile (files[file]) : juce::var();
    if (! isJsonObject (preset))
    {
        refreshRingsPresetList();
        return;
    }
    // Opened only after the file has been read and checked, so the disk access stays outside the
    // edit.
    const RingModelEdit edit (ctx.host);
    applyRingsPreset (ctx.documents(), preset);
}

void CaptionRow::stepRingsPreset (int delta)
{
    const int n = ringsPresetBox.getNumItems();
    // An empty list would otherwise mean a modulo by zero below.
    if (n == 0)
        return;
    const int i = ringsPresetBox.getSelectedItemIndex();
    int target = 0;
    // Wraps at both ends: with 7 entries, forward from 6 gives 0 and back from 0 gives (0 - 1 + 7)
    // % 7 = 6. With nothing selected, forward starts at the first entry and back at the last.
    if (delta > 0)
        target = i < 0 ? 0 : (i + 1) % n;
    else
        target = i < 0 ? n - 1 : (i - 1 + n) % n;
    // The synchronous notification runs onChange before this returns, and that is what applies the
    // preset.
    ringsPresetBox.setSelectedItemIndex (target, juce::sendNotificationSync);
}

//==============================================================================
void CaptionRow::showKitBox (const juce::StringArray& names, int selectedId)
{
    kitBox.clear (juce::dontSendNotification);
    // Ids are the file index plus 1, so 0 can stand for no kit.
    for (int i = 0; i < names.size(); ++i)
        kitBox.addItem (names[i], i + 1);
    kitBox.setSelectedId (selectedId, juce::dontSendNotification);

    // Picking the entry already shown changes nothing, so the box sends no
    // change; the item's own action opens the card for the loaded kit again.
    // (While no card is open the box always shows the current kit.)
    for (juce::PopupMenu::MenuItemIterator it (*kitBox.getRootMenu()); it.next();)
    {
        auto& item = it.getItem();
        // The menu keeps this action, so it holds a SafePointer, which turns null if the row is
        // destroyed, and its own copy of the id.
        item.action = [safe = juce::Component::SafePointer<CaptionRow> (this), id = item.itemID]
        {
            if (safe == nullptr)
                return;
            const auto& state = safe->ctx.state;
            // Only the kit already shown is handled here; picking another one changes the box, and
            // onChange opens its card.
            if (id == state.selectedKit && id >= 1 && id <= state.kitFiles.size())
                safe->commands.openKitLoadCard (state.kitFiles.getReference (id - 1).getFullPathName());
        };
    }
}

void CaptionRow::stepKit (int delta)
{
    const auto& files = ctx.state.kitFiles;
    const int n = files.size();
    if (n == 0)
        return;

    const int i = kitBox.getSelectedItemIndex();
    // With no selection the index is -1: forward gives 0, and back treats it as 0 and wraps to n -
    // 1. With 4 kits, back from 0 gives (0 - 1 + 4) % 4 = 3.
    const int next = delta > 0 ? (i + 1) % n : (std::max (i, 0) - 1 + n) % n;
    // Set silently so that onChange does not open the card as well; the call below opens it once,
    // even when a single kit makes the index stay the same.
    kitBox.setSelectedItemIndex (next, juce::dontSendNotification);
    // Stepping onto the kit already shown opens it again too.
    commands.openKitLoadCard (files.getReference (next).getFullPathName());
}

} // namespace zem::tovens
