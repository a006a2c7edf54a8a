#include "view/DrumWindowParts.h"

#include "theme/LegacyColourSet.h"
#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>

// MIDI output of the stand-alone program and the "MIDI Channel Output" card.
// Notes are built here on the message thread with their timing already known
// (the sequencer works ahead of the audio) and queued, stamped in milliseconds
// of the high-resolution counter, for each output's send thread.

namespace zem::tovens
{

namespace
{
constexpr int channelButtonCount = 12;
constexpr int firstExtraChannel = 7;
constexpr double msPerSecond = 1000.0;

/** Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4): MIDI times in ms and knob values. */
int roundHalfEven (double ms) noexcept
{
    if (! std::isfinite (ms))
        return 0;
    const double clamped = std::clamp (ms, -1.0e9, 1.0e9);
    const double floor = std::floor (clamped);
    const double fraction = clamped - floor;
    double rounded = fraction > 0.5 ? floor + 1.0 : floor;
    if (fraction == 0.5)
        rounded = std::fmod (floor, 2.0) == 0.0 ? floor : floor + 1.0;
    return static_cast<int> (rounded);
}

/** Voice row v: 0 the centre lane, 1..4 rings 1..4. */
int voiceSeries (int v) noexcept { return v == 0 ? 4 : v - 1; }
int voiceChannel (int v) noexcept { return v == 0 ? 2 : v + 2; }
juce::String voiceName (int v) { return v == 0 ? juce::String ("Center") : "Ring " + juce::String (v); }

/** The channel of button b (0..11) of a row. */
int buttonChannel (int v, int b) noexcept
{
    if (b == 0)
        return 1;
    if (b == 1)
        return voiceChannel (v);
    return firstExtraChannel + b - 2;
}

struct VoiceFields
{
    std::int32_t& channel;
    std::int32_t& level;
    std::int32_t& gate;
    std::int32_t& sends;
};

VoiceFields voiceFields (RingModel& model, int v) noexcept
{
    if (v == 0)
        return { model.centre.channel, model.centre.level, model.centre.gate, model.centre.sends };
    auto& ring = model.rings[(size_t) (v - 1)];
    return { ring.channel, ring.level, ring.gate, ring.sends };
}
} // namespace

//==============================================================================
void DrumWindow::buildMidiChannelSection()
{
    addChildComponent (voicesPage);
    voicesPage.addAndMakeVisible (voicesCard);

    // Both deliverables: in the plug-in the card edits the host's model.
    channelsButton.setTooltip ("Per-voice MIDI channels, note length and velocity");
    channelsButton.onClick = [this] { showVoicesPage(); };
    setToggleLook (channelsButton, false, zem::ui::activeLegacyColours().shellCard);
    midiSection.addAndMakeVisible (channelsButton);
    voicesCard.rows.resize ((size_t) voiceCount);

    for (int v = 0; v < voiceCount; ++v)
    {
        auto& row = voiceRows[(size_t) v];
        const auto name = voiceName (v);
        const auto colour = ringSeriesColour (voiceSeries (v));
        voicesCard.rows[(size_t) v].name = name;
        voicesCard.rows[(size_t) v].colour = colour;

        row.name.setText (name, juce::dontSendNotification);
        row.name.setFont (zem::ui::uiFont (12.0f).boldened());
        row.name.setColour (juce::Label::textColourId, colour);
        row.name.setJustificationType (juce::Justification::centredLeft);
        voicesCard.addAndMakeVisible (row.name);

        row.channel.setRange (1, 16);
        row.channel.setValueFormatter ([] (int n) { return "Ch " + juce::String (n); });
        row.channel.onChange = [this, v] (int n)
        {
            {
                const RingModelEdit edit (host);
                voiceFields (*ringModel, v).channel = std::clamp (n, 1, 16);
            }
            host.publishRingModel();
        };
        voicesCard.addAndMakeVisible (row.channel);

        for (int b = 0; b < channelButtonCount; ++b)
        {
            auto& button = row.channelButtons[(size_t) b];
            const int channel = buttonChannel (v, b);
            button.setButtonText (juce::String (channel));
            if (b < 2)
            {
                button.setToggleState (true, juce::dontSendNotification);
                button.setEnabled (false);
                button.setTooltip (b == 0 ? juce::String ("Channel 1 carries every voice")
                                          : "Channel " + juce::String (channel) + " carries only " + name);
            }
            else
            {
                button.setClickingTogglesState (true);
                button.setTooltip ("Also send " + name + " on channel " + juce::String (channel));
                button.onClick = [this, v, channel, &button]
                {
                    {
                        const RingModelEdit edit (host);
                        auto& sends = voiceFields (*ringModel, v).sends;
                        const auto bit = static_cast<std::int32_t> (1u << (channel - 1));
                        sends = button.getToggleState() ? (sends | bit) : (sends & ~bit);
                    }
                    host.publishRingModel();
                };
            }
            voicesCard.addAndMakeVisible (button);
        }

        row.gate.setRange (1.0, 100.0, 1.0, false);
        row.gate.defaultValue = v == 0 ? 80.0 : 60.0;
        row.gate.setValueFormatter ([] (double x) { return juce::String (juce::roundToInt (x)) + "%"; });
        row.gate.setArcColour (colour);
        row.gate.onChange = [this, v] (double x)
        {
            {
                const RingModelEdit edit (host);
                voiceFields (*ringModel, v).gate = std::clamp (roundHalfEven (x), 1, 100);
            }
            host.publishRingModel();
        };
        voicesCard.addAndMakeVisible (row.gate);

        row.velocity.setRange (1.0, 127.0, 1.0, false);
        row.velocity.defaultValue = 127.0;
        row.velocity.setValueFormatter ([] (double x) { return juce::String (juce::roundToInt (x)); });
        row.velocity.setArcColour (colour);
        row.velocity.onChange = [this, v] (double x)
        {
            {
                const RingModelEdit edit (host);
                voiceFields (*ringModel, v).level = std::clamp (roundHalfEven (x), 1, 127);
            }
            host.publishRingModel();
        };
        voicesCard.addAndMakeVisible (row.velocity);
    }

    gridStartLabel.setFont (zem::ui::uiFont (12.0f).boldened());
    gridStartLabel.setColour (juce::Label::textColourId, zem::ui::activeLegacyColours().shellTextDim);
    gridStartLabel.setJustificationType (juce::Justification::centredRight);
    voicesCard.addAndMakeVisible (gridStartLabel);

    gridStartStepper.setRange (0, 112);
    gridStartStepper.setValueFormatter ([] (int note) { return VoicesCard::noteName (note); });
    gridStartStepper.onChange = [this] (int note)
    {
        {
            const RingModelEdit edit (host);
            ringModel->padBaseNote = std::clamp (note, 0, 112);
        }
        refreshPadNames();
        refreshVoiceBadges();
        host.publishRingModel();
    };
    voicesCard.addAndMakeVisible (gridStartStepper);

    refreshMidiChannelSection();
}

void DrumWindow::buildMidiOutputRow()
{
    midiOutputLabel.setText ("MIDI Output", juce::dontSendNotification);
    midiOutputLabel.setFont (zem::ui::uiFont (12.0f).boldened());
    midiSection.addAndMakeVisible (midiOutputLabel);

    midiOutputBox.setTooltip ("MIDI device the pad notes go to");
    midiOutputBox.onChange = [this] { openSelectedMidiOutput(); };
    midiSection.addAndMakeVisible (midiOutputBox);

    midiOutputRefresh.setTooltip ("Re-scan MIDI outputs");
    midiOutputRefresh.onClick = [this] { refreshMidiOutputList(); };
    midiSection.addAndMakeVisible (midiOutputRefresh);

    virtualPortToggle.setTooltip ("Offer the pad notes on a MIDI port of this program that other programs can read");
    virtualPortToggle.onClick = [this] { setVirtualPortEnabled (virtualPortToggle.getToggleState()); };
    midiSection.addAndMakeVisible (virtualPortToggle);

    refreshMidiOutputList();
}

void DrumWindow::layoutVoicesPage (juce::Rectangle<int> area)
{
    voicesPage.setBounds (area);
    voicesCard.setBounds (voicesPage.getLocalBounds());

    auto inner = voicesCard.getLocalBounds().reduced (14);
    auto topRow = inner.removeFromTop (std::min (30, inner.getHeight()));
    const int stepperWidth = std::min (gridStartStepper.getPreferredWidth(), topRow.getWidth());
    const int stepperHeight = std::min (28, topRow.getHeight());
    gridStartStepper.setBounds (topRow.getRight() - stepperWidth, topRow.getCentreY() - stepperHeight / 2, stepperWidth, stepperHeight);
    const int labelRoom = std::max (0, topRow.getWidth() - stepperWidth - 8);
    const int labelWidth = std::min (100, labelRoom);
    gridStartLabel.setBounds (gridStartStepper.getX() - 8 - labelWidth, topRow.getY(), labelWidth, topRow.getHeight());
    inner.removeFromTop (std::min (10, inner.getHeight()));

    constexpr int columnGap = 20;
    constexpr int buttonWidth = 30, buttonHeight = 24, buttonPitchX = 34, buttonPitchY = 28;
    constexpr int buttonBlockWidth = 5 * buttonPitchX + buttonWidth;
    constexpr int knobWidth = 72, knobHeight = 92, knobPitch = 84, knobsBelowButtons = 62;
    constexpr int neededBelowButtons = knobsBelowButtons + knobHeight;
    const int columnWidth = std::max (0, (inner.getWidth() - columnGap * (voiceCount - 1)) / voiceCount);

    for (int v = 0; v < voiceCount; ++v)
    {
        auto column = juce::Rectangle<int> (inner.getX() + v * (columnWidth + columnGap), inner.getY(), columnWidth, inner.getHeight());
        auto& card = voicesCard.rows[(size_t) v];
        card.bounds = column.removeFromTop (std::min (22, column.getHeight()));
        card.colour = ringSeriesColour (voiceSeries (v));
        card.name = voiceName (v);

        auto& row = voiceRows[(size_t) v];
        const int buttonsTop = column.getY();
        const int blockX = column.getX() + (column.getWidth() > buttonBlockWidth ? (column.getWidth() - buttonBlockWidth) / 2 : 0);
        for (int b = 0; b < channelButtonCount; ++b)
            row.channelButtons[(size_t) b].setBounds (blockX + (b % 6) * buttonPitchX, buttonsTop + (b / 6) * buttonPitchY,
                                                      buttonWidth, buttonHeight);

        const int shortfall = std::max (0, neededBelowButtons - column.getHeight());
        const int knobsTop = buttonsTop + knobsBelowButtons - shortfall / 2;
        const int knobsX = column.getX() + (column.getWidth() - (knobPitch + knobWidth)) / 2;
        row.gate.setBounds (knobsX, knobsTop, knobWidth, knobHeight);
        row.velocity.setBounds (knobsX + knobPitch, knobsTop, knobWidth, knobHeight);
        row.gate.setArcColour (card.colour);
        row.velocity.setArcColour (card.colour);
        row.name.setColour (juce::Label::textColourId, card.colour);
    }
    gridStartLabel.setColour (juce::Label::textColourId, zem::ui::activeLegacyColours().shellTextDim);
    refreshVoiceBadges();
}

void DrumWindow::refreshMidiChannelSection()
{
    // The setters below do not notify, so holding the edit lock across them is safe.
    const RingModelEdit edit (host);
    for (int v = 0; v < voiceCount; ++v)
    {
        auto& row = voiceRows[(size_t) v];
        const auto fields = voiceFields (*ringModel, v);
        row.channel.setValue (fields.channel, false);
        for (int b = 2; b < channelButtonCount; ++b)
        {
            const int channel = buttonChannel (v, b);
            row.channelButtons[(size_t) b].setToggleState ((fields.sends >> (channel - 1)) & 1, juce::dontSendNotification);
        }
        row.gate.setValue (fields.gate, false);
        row.velocity.setValue (fields.level, false);
    }
    gridStartStepper.setValue (ringModel->padBaseNote, false);
    refreshVoiceBadges();
}

void DrumWindow::refreshVoiceBadges()
{
    if (voicesCard.rows.size() < (size_t) voiceCount)
        return;
    const int baseNote = ringModel->padBaseNote;
    voicesCard.rows[0].badge = VoicesCard::badgeText (static_cast<std::uint16_t> (1u << std::clamp (centrePad, 0, padCount - 1)), baseNote);
    for (int r = 0; r < RingModel::ringCount; ++r)
        voicesCard.rows[(size_t) r + 1].badge = VoicesCard::badgeText (static_cast<std::uint16_t> (ringPadMasks[(size_t) r] | ringPadInverts[(size_t) r]), baseNote);
    voicesCard.repaint();
}

//==============================================================================
void DrumWindow::refreshMidiOutputList()
{
    midiOutputBox.clear (juce::dontSendNotification);
    midiOutputBox.addItem ("None", 1);
    int selected = 1;
    const auto devices = midiPorts->outputDevices();
    for (int i = 0; i < devices.size(); ++i)
    {
        // A nameless device would be dropped by the box; show its identifier instead.
        const auto& device = devices.getReference (i);
        midiOutputBox.addItem (device.name.isNotEmpty() ? device.name : device.identifier, 2 + i);
        if (midiOutputId.isNotEmpty() && device.identifier == midiOutputId)
            selected = 2 + i;
    }
    midiOutputBox.setSelectedId (selected, juce::dontSendNotification);
}

void DrumWindow::openSelectedMidiOutput()
{
    const int index = midiOutputBox.getSelectedId() - 2;
    const auto devices = midiPorts->outputDevices();
    closeMidiOutput();
    if (! juce::isPositiveAndBelow (index, devices.size()))
        return;

    const auto identifier = devices.getReference (index).identifier;
    if (auto opened = midiPorts->openOutput (identifier))
    {
        opened->startBackgroundThread();
        midiOutput = std::move (opened);
        midiOutputId = identifier;
    }
    else
    {
        refreshMidiOutputList();
    }
}

void DrumWindow::closeMidiOutput()
{
    if (midiOutput != nullptr)
    {
        silenceMidiOutput (*midiOutput);
        midiOutput->stopBackgroundThread();
        midiOutput.reset();
    }
    midiOutputId.clear();
}

void DrumWindow::setVirtualPortEnabled (bool on)
{
    if (on && secondMidiOutput == nullptr)
    {
        if (auto port = midiPorts->createVirtualOutput ("ZEM Tovens"))
        {
            port->startBackgroundThread();
            secondMidiOutput = std::move (port);
        }
    }
    else if (! on && secondMidiOutput != nullptr)
    {
        silenceMidiOutput (*secondMidiOutput);
        secondMidiOutput->stopBackgroundThread();
        secondMidiOutput.reset();
    }
    virtualPortToggle.setToggleState (secondMidiOutput != nullptr, juce::dontSendNotification);
}

void DrumWindow::silenceMidiOutput (MidiOutputSlot& output)
{
    // The send thread takes a message off the queue up to 20 ms before its time
    // and then waits outside the lock; a note-on taken that way would sound after
    // the all-notes-off and hang. Stopping the thread drops such a message too.
    output.clearAllPendingMessages();
    output.stopBackgroundThread();
    output.clearAllPendingMessages();
    for (int channel = 1; channel <= 16; ++channel)
        output.sendMessageNow (juce::MidiMessage::allNotesOff (channel));
    output.startBackgroundThread();
}

void DrumWindow::silenceMidiOutputs()
{
    if (midiOutput != nullptr)
        silenceMidiOutput (*midiOutput);
    if (secondMidiOutput != nullptr)
        silenceMidiOutput (*secondMidiOutput);
}

void DrumWindow::closeMidiOutputs()
{
    closeMidiOutput();
    if (secondMidiOutput != nullptr)
    {
        silenceMidiOutput (*secondMidiOutput);
        secondMidiOutput->stopBackgroundThread();
        secondMidiOutput.reset();
    }
    virtualPortToggle.setToggleState (false, juce::dontSendNotification);
}

//==============================================================================
void DrumWindow::sendHitNotes (const PadHit& hit, double delaySeconds)
{
    if (! hasMidiOutput())
        return;

    const int note = sequencer.midiNote (hit);
    const auto velocity = static_cast<juce::uint8> (RingSequencer::midiVelocity (hit.velocity));
    const double secondsPerBeat = 60.0 / std::max (ringModel->bpm, 1.0);
    const int delayMs = std::max (roundHalfEven (delaySeconds * msPerSecond), 0);
    const int lengthMs = std::max (roundHalfEven (secondsPerBeat * hit.gate * msPerSecond), 1);
    const auto channels = sequencer.midiChannelMask (hit);

    // Channel 1, the voice's own, then 7..16: all in increasing channel order.
    juce::MidiBuffer buffer;
    for (int channel = 1; channel <= 16; ++channel)
    {
        if (((channels >> (channel - 1)) & 1u) == 0)
            continue;
        buffer.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), delayMs);
        buffer.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), delayMs + lengthMs);
    }
    queueMidiBuffer (buffer);
}

void DrumWindow::sendPadNote (int pad, int channel, float velocity, double gateMs, double delayMs)
{
    if (! hasMidiOutput())
        return;

    const int note = std::clamp (pad + ringModel->padBaseNote, 0, 127);
    const int ch = std::clamp (channel, 1, 16);
    const auto vel = static_cast<juce::uint8> (RingSequencer::midiVelocity (velocity));
    const int delay = std::max (roundHalfEven (delayMs), 0);
    const int length = std::max (roundHalfEven (gateMs), 1);

    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (ch, note, vel), delay);
    buffer.addEvent (juce::MidiMessage::noteOff (ch, note, (juce::uint8) 0), delay + length);
    queueMidiBuffer (buffer);
}

void DrumWindow::sendPadNote (int pad, float velocity)
{
    const double sixteenthMs = 60000.0 / std::max (ringModel->bpm, 1.0) * 0.25;
    sendPadNote (pad, 1, velocity, sixteenthMs, 0.0);
}

void DrumWindow::queueMidiBuffer (const juce::MidiBuffer& buffer)
{
    // One stamp for every output, so both slots play the notes together.
    const double nowMs = juce::Time::getMillisecondCounterHiRes();
    if (midiOutput != nullptr)
        midiOutput->sendBlockOfMessages (buffer, nowMs, msPerSecond);
    if (secondMidiOutput != nullptr)
        secondMidiOutput->sendBlockOfMessages (buffer, nowMs, msPerSecond);
}

} // namespace zem::tovens
