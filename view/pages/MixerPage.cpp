/*
 * Binds one mixer channel per pad to the drum engine and to the view's stored state. The widget's
 * callbacks check the channel, write the new value to the engine, the state or both, and announce
 * a change where another part shows the same value. In the other direction refreshChannels fills
 * the widget from the engine's pad settings, taking sends and pans from the state. Ticks bring in
 * only the hit activity.
 */
#include "view/pages/MixerPage.h"

#include "engine/DrumEngine.h"
#include "view/PadEdits.h"

#include <algorithm>
#include <cmath>

namespace zem::tovens
{
namespace
{
    constexpr int sendCount = 2;
    constexpr int mixerHeight = 320;

    /** Mixer volume in dB of a linear pad gain; -60 for silence. */
    double gainToDb (float gain) noexcept
    {
        // The test keeps zero and negative gains away from log10. A gain of 1.0 gives 0 dB and 0.5
        // about -6 dB; a tiny positive gain is not floored, so 0.0001 gives -80.
        return gain > 0.0f ? 20.0 * std::log10 (static_cast<double> (gain)) : -60.0;
    }
} // namespace

MixerPage::MixerPage (const ViewContext& context) : ViewPage (context)
{
    addAndMakeVisible (mixer);
    mixer.setChannelCount (ViewShared::padCount);
    mixer.setSendName (0, "Aux A");
    mixer.setSendName (1, "Aux B");

    mixer.onVolume = [this] (int ch, double db) {
        if (ctx.engine == nullptr || ! ViewShared::isPad (ch))
            return;
        // The inverse of gainToDb: -6 dB becomes about 0.5. The engine takes the linear gain,
        // while the pad record on the next line keeps decibels.
        ctx.engine->setPadGain (ch, std::pow (10.0f, static_cast<float> (db) / 20.0f));
        ctx.state.padRecords[(size_t) ch].params.gain = static_cast<float> (db);
        // The Sampler page's card shows the selected pad's gain, so an edit on another channel
        // needs no announcement.
        if (ch == ctx.shared.selectedPad)
            ctx.announce (ViewChange::selectedPad);
    };
    mixer.onPan = [this] (int ch, double pan) {
        // Needs no engine, so a pan is kept even where the other edits are dropped.
        if (ViewShared::isPad (ch))
            ctx.state.pans[(size_t) ch] = static_cast<float> (pan);
    };
    mixer.onSend = [this] (int ch, int send, double level) {
        // Both indices are checked because they go straight into the state's array.
        if (ctx.engine == nullptr || ! ViewShared::isPad (ch) || send < 0 || send >= sendCount)
            return;
        ctx.state.sends[(size_t) ch][(size_t) send] = static_cast<float> (level);
        ctx.engine->setPadSend (ch, send, static_cast<float> (level));
    };
    mixer.onCutoff = [this] (int ch, double position) {
        if (ctx.engine == nullptr || ! ViewShared::isPad (ch))
            return;
        ctx.engine->setPadFilterCutoff (ch, cutoffHz (position));
        ctx.announce (ViewChange::padEffects);
    };
    mixer.onFilter = [this] (int ch, bool on) {
        if (ctx.engine == nullptr || ! ViewShared::isPad (ch))
            return;
        ctx.engine->setPadFilterOn (ch, on);
        ctx.announce (ViewChange::padEffects);
    };
    mixer.onMute = [this] (int ch, bool muted) { padedits::setMuted (ctx, ch, muted); };
    mixer.onSolo = [this] (int ch, bool soloed) { padedits::setSoloed (ctx, ch, soloed); };

    refreshSendTaps();
}

float MixerPage::cutoffHz (double position) noexcept
{
    // Equal knob steps multiply the frequency equally: position 0.5 gives 20 * sqrt(1000), about
    // 632 Hz.
    return 20.0f * std::pow (1000.0f, static_cast<float> (std::clamp (position, 0.0, 1.0)));
}

double MixerPage::cutoffPosition (float hz) noexcept
{
    // Clamping first keeps the logarithm finite for a cutoff of 0 and the result within 0..1; 632
    // Hz comes back as about 0.5.
    return std::log (std::clamp (static_cast<double> (hz), 20.0, 20000.0) / 20.0) / std::log (1000.0);
}

void MixerPage::refresh (ViewChanges changes)
{
    // The Sampler page announces these flags too, mixer from its card and padEffects from its
    // filter, so edits made there reach the channels.
    if (changes.hasAny (ViewChange::mixer | ViewChange::padEffects) || changes.has (ViewChange::padMuteSolo))
        refreshChannels();
    if (changes.has (ViewChange::sendModes))
        refreshSendTaps();
}

void MixerPage::pageShown()
{
    refreshChannels();
}

void MixerPage::refreshChannels()
{
    if (ctx.engine == nullptr)
        return;
    for (int p = 0; p < ViewShared::padCount; ++p)
    {
        const auto& ps = ctx.engine->padSettings (p);
        const auto i = (size_t) p;
        mixer.setVolume (p, gainToDb (ps.gain));
        mixer.setSend (p, 0, ctx.state.sends[i][0]);
        mixer.setSend (p, 1, ctx.state.sends[i][1]);
        mixer.setCutoff (p, cutoffPosition (ps.filterCutoff));
        mixer.setFilterEnabled (p, ps.filterOn);
        mixer.setPan (p, ctx.state.pans[i]);
        mixer.setMute (p, ps.muted);
        mixer.setSolo (p, ps.soloed);
    }
}

void MixerPage::refreshSendTaps()
{
    if (ctx.engine == nullptr)
        return;
    const auto& bus = ctx.engine->busSettings();
    for (int s = 0; s < sendCount; ++s)
        mixer.setSendTapText (s, bus.sendPreFader[(size_t) s] ? "Pre Fader" : "Post Fader");
}

void MixerPage::tick (const ViewTick& tick)
{
    // The activity badges follow the pads' hit flashes, only while the page shows.
    if (! isVisible() || tick.pads == nullptr)
        return;
    for (int p = 0; p < ViewShared::padCount; ++p)
    {
        const auto& pad = (*tick.pads)[(size_t) p];
        mixer.setChannelActivity (p, pad.flash, pad.flashColour);
    }
}

void MixerPage::paintShadows (ViewShadows& shadows) const
{
    shadows.behindIfShown (mixer);
}

void MixerPage::layoutCards (juce::Rectangle<int> area)
{
    mixer.setBounds (area.withHeight (std::min (area.getHeight(), mixerHeight)));
}

} // namespace zem::tovens
