#include "plugin/PluginKit.h"

#include "documents/DocumentFiles.h"
#include "documents/FxChainSettings.h"
#include "documents/JsonValue.h"
#include "documents/KitDocument.h"
#include "documents/ViewServices.h"
#include "dsp/DigitalDelay.h"
#include "engine/DrumEngine.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace zem::tovens::pluginkit
{
namespace
{
std::size_t at (int i) noexcept { return static_cast<std::size_t> (i); }

/** The documents' view of the processor: its engine and model, and a
    document state made of what the engine holds and the view's record. */
class ProcessorKitView final : public DocumentView
{
public:
    ProcessorKitView (DrumEngine& e, RingModel& m, const KitViewState& held) : eng (e), model (m)
    {
        applyKitViewState (docState, asPlayed (e, held));
        for (int p = 0; p < DocumentViewState::padCount; ++p)
        {
            // The engine's sends (the view's mixer posts its pairs there); the
            // loaded samples' lengths and rates, which regions are counted in.
            const auto& settings = e.padSettings (p);
            docState.sends[at (p)] = settings.sendLevel;
            docState.padMuted[at (p)] = settings.muted;
            docState.padSoloed[at (p)] = settings.soloed;
            if (e.padHasSample (p))
            {
                docState.padFrames[at (p)] = static_cast<std::int32_t> (e.padSample (p).size());
                docState.padSampleRates[at (p)] = static_cast<double> (e.padSampleRate (p));
            }
        }
        for (int r = 0; r < DocumentViewState::ringCount; ++r)
        {
            docState.ringPadMasks[at (r)] = static_cast<std::uint16_t> (m.rings[at (r)].pads);
            docState.ringPadInverts[at (r)] = static_cast<std::uint16_t> (m.rings[at (r)].padInverts);
        }
        docState.centrePad = m.centre.pad;
    }

    DrumEngine& engine() override { return eng; }
    RingModel& ringModel() override { return model; }
    DocumentViewState& state() override { return docState; }

private:
    DrumEngine& eng;
    RingModel& model;
    DocumentViewState docState;
};

/** The FX chain's float members under names of their own: the chain's block
    writes them with six significant digits, and the state keeps them whole. */
std::vector<std::pair<juce::Identifier, float*>> floatsOf (FxChainSettings& s)
{
    std::vector<std::pair<juce::Identifier, float*>> members {
        { "filterCutoffHz", &s.filterCutoffHz }, { "filterResonance", &s.filterResonance }, { "filterMix", &s.filterMix },
        { "distortionDrive", &s.distortionDrive }, { "distortionMix", &s.distortionMix },
        { "distortionLevel", &s.distortionLevel }, { "lowSplitHz", &s.lowSplitHz }, { "highSplitHz", &s.highSplitHz },
        { "saturationDriveDb", &s.saturationDriveDb }, { "saturationToneHz", &s.saturationToneHz },
        { "saturationMix", &s.saturationMix }, { "outputGainDb", &s.outputGainDb }, { "ceilingDb", &s.ceilingDb },
    };
    for (int b = 0; b < 3; ++b)
    {
        const auto band = juce::String (b);
        members.push_back ({ "bandThresholdDb" + band, &s.bandThresholdDb[at (b)] });
        members.push_back ({ "bandRatio" + band, &s.bandRatio[at (b)] });
        members.push_back ({ "bandGainDb" + band, &s.bandGainDb[at (b)] });
    }
    return members;
}

std::string sixDigits (float v)
{
    std::string text;
    appendJsonNumber (text, static_cast<double> (v));
    return text;
}

/** After the chain's block was applied: each member the block holds to six
    digits takes its whole value, so the master chain restores bit for bit. */
void applyWholeFxValues (DocumentView& view, const juce::var& whole)
{
    if (! isJsonObject (whole))
        return;
    auto chain = captureFxChain (view);
    bool changed = false;
    for (const auto& [key, member] : floatsOf (chain))
    {
        const auto& v = whole[key];
        if (! (v.isDouble() || v.isInt() || v.isInt64()))
            continue;
        const auto exact = static_cast<float> (static_cast<double> (v));
        if (std::isfinite (exact) && exact != *member && sixDigits (exact) == sixDigits (*member))
        {
            *member = exact;
            changed = true;
        }
    }
    if (changed)
        applyFxChain (view, chain);
}

} // namespace

KitViewState asPlayed (const DrumEngine& engine, const KitViewState& held)
{
    auto kit = held;
    for (int p = 0; p < KitViewState::padCount; ++p)
    {
        const auto loaded = engine.padHasSample (p);
        const auto frames = loaded ? static_cast<std::int32_t> (engine.padSample (p).size()) : 0;
        const auto rate = loaded ? static_cast<double> (engine.padSampleRate (p)) : 0.0;
        kit.padRecords[at (p)] = padRecordAsPlayed (held.padRecords[at (p)], engine.padSettings (p), frames, rate);
    }
    return kit;
}

juce::String write (DrumEngine& engine, RingModel& model, const KitViewState& held)
{
    ProcessorKitView view (engine, model, held);
    auto& state = view.state();
    // A synced delay keeps its sync only while its time is the one the sync gives.
    const auto& delay = engine.busSettings().delay;
    if (state.delaySync && zem::dsp::DigitalDelay::syncedTime (state.delayDivision, static_cast<float> (model.bpm)) != delay.digitalTimeSec)
        state.delaySync = false;

    auto kit = makeKitJson (view);
    auto* object = kit.getDynamicObject();
    object->removeProperty ("workspace");
    if (const auto* pads = kit["pads"].getArray())
    {
        for (int p = 0; p < std::min (pads->size(), KitViewState::padCount); ++p)
        {
            if (auto* o = pads->getReference (p).getDynamicObject())
            {
                o->removeProperty ("file");
                // Mute and solo as the sequencer plays them: the model's (the
                // parameters and a restored rhythm set them there).
                o->setProperty ("muted", model.padMute[at (p)]);
                o->setProperty ("soloed", model.padSolo[at (p)]);
            }
        }
    }
    auto chain = captureFxChain (view);
    auto whole = juce::var (new juce::DynamicObject());
    for (const auto& [key, member] : floatsOf (chain))
        whole.getDynamicObject()->setProperty (key, static_cast<double> (*member));
    object->setProperty ("fxWhole", whole);
    return jsonText (kit, JsonLayout::singleLine);
}

std::optional<KitViewState> apply (DrumEngine& engine, RingModel& model, const KitViewState& held,
                                   std::string_view text, std::size_t maxBytes)
{
    JsonTextLimits limits;
    limits.maxBytes = maxBytes;
    juce::var kit;
    if (parseJuceJson (text, kit, limits).failed() || ! isJsonObject (kit))
        return std::nullopt;

    ProcessorKitView view (engine, model, held);
    applyKitRouting (view, kit);
    applyKitPadSettings (view, kit, true);
    applyKitMixer (view, kit);
    applyKitFx (view, kit);
    applyWholeFxValues (view, kit["fxWhole"]);
    refreshRingControls (view);

    auto restored = kitViewStateOf (view.state());
    restored.kitName = held.kitName;
    return restored;
}

} // namespace zem::tovens::pluginkit
