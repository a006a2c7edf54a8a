/*
 * Shows the output devices kept by an AudioOutputWatch and passes the user's picks back to it; no
 * device list is held here. The box and the refresh button call the watch, and showDevices()
 * copies the watch's list and selection into the box. The watch is not owned and has to outlive
 * the section. When it is null the controls are hidden and these calls do nothing.
 */
#include "view/pages/AudioSection.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"
#include "view/AudioOutputWatch.h"

#include <algorithm>

namespace zem::tovens
{
namespace
{
constexpr int panelInset = 14;
constexpr int titleHeight = 40;
constexpr int rowHeight = 28;
constexpr int labelWidth = 110;
constexpr int refreshSide = 28;
constexpr int oneRowWidth = 309; // narrower: the label stands above the box
} // namespace

AudioSection::AudioSection (AudioOutputWatch* w) : SettingsSection ("Audio"), watch (w)
{
    outputDeviceLabel.setColour (juce::Label::textColourId, zem::ui::activeLegacyColours().shellText);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &outputDeviceLabel, &outputDeviceBox, &outputRefreshButton })
        addAndMakeVisible (*c);

    outputDeviceBox.setTooltip ("Audio output device");
    outputRefreshButton.setTooltip ("Refresh the audio output device list");
    outputDeviceBox.onChange = [this] {
        if (watch != nullptr)
            watch->select (outputDeviceBox.getSelectedId());
    };
    outputRefreshButton.onClick = [this] {
        if (watch != nullptr)
            watch->rescanDevices();
    };

    // Has to follow addAndMakeVisible, which would show them again.
    if (watch == nullptr)
        for (juce::Component* c : std::initializer_list<juce::Component*> { &outputDeviceLabel, &outputDeviceBox, &outputRefreshButton })
            c->setVisible (false);
}

void AudioSection::lookAndFeelChanged()
{
    SettingsSection::lookAndFeelChanged();
    outputDeviceLabel.setColour (juce::Label::textColourId, zem::ui::activeLegacyColours().shellText);
}

void AudioSection::showDevices (bool itemsChanged)
{
    if (watch == nullptr)
        return;
    // Device i gets the id systemDefaultId + 1 + i, so the third one has systemDefaultId + 3.
    // select() is handed these ids, and selectedId() has to answer in them.
    if (itemsChanged)
    {
        outputDeviceBox.clear (juce::dontSendNotification);
        outputDeviceBox.addItem ("System Default", AudioOutputWatch::systemDefaultId);
        const auto& devices = watch->devices();
        for (size_t i = 0; i < devices.size(); ++i)
            outputDeviceBox.addItem (devices[i].typeName + ": " + devices[i].deviceName,
                                     AudioOutputWatch::systemDefaultId + 1 + static_cast<int> (i));
    }
    // Set on every call, since the selection can change while the list stays the same. It sends no
    // notification, so that showing the watch's choice does not call select() through onChange.
    outputDeviceBox.setSelectedId (watch->selectedId(), juce::dontSendNotification);
}

void AudioSection::layout()
{
    outputDeviceLabel.setFont (zem::ui::uiFont (12.0f).boldened());

    // One row when there is room, else the label above the box.
    auto inner = getLocalBounds();
    inner.removeFromLeft (panelInset);
    inner.removeFromRight (panelInset);
    inner.removeFromTop (panelInset);
    inner.removeFromTop (std::min (titleHeight, inner.getHeight()));
    const int x = inner.getX();
    const int cw = inner.getWidth();
    int y = inner.getY();
    // At 310 the box gets 310 - 110 - 28 - 8 = 164 beside the label; at 309 the label moves above
    // and the box gets 273. The 8 is the gap before the refresh button.
    if (cw > oneRowWidth)
    {
        outputDeviceLabel.setBounds (x, y, labelWidth, rowHeight);
        outputDeviceBox.setBounds (x + labelWidth, y, std::max (0, cw - labelWidth - refreshSide - 8), rowHeight);
    }
    else
    {
        outputDeviceLabel.setBounds (x, y, cw, 20);
        y += 20 + 4;
        outputDeviceBox.setBounds (x, y, std::max (0, cw - refreshSide - 8), rowHeight);
    }
    outputRefreshButton.setBounds (x + cw - refreshSide, y, refreshSide, refreshSide);
}

} // namespace zem::tovens
