#include "plugin/ZemTovensAudioProcessor.h"

#include "documents/FolderPaths.h"
#include "documents/FxChainSettings.h"
#include "documents/LibrarySettingsFile.h"
#include "documents/RegularFiles.h"
#include "documents/RhythmDocument.h"
#include "documents/ViewServices.h"
#include "documents/WorkspaceScan.h"
#include "engine/DrumEngine.h"
#include "library/StarterPack.h"
#include "plugin/DrumPluginEditor.h"
#include "plugin/PluginDefaultKit.h"
#include "plugin/PluginParameters.h"
#include "plugin/PluginState.h"
#include "theme/studio/ThemeStorage.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace zem::tovens
{
namespace
{
static_assert (params::count <= 64, "one pending bit per parameter");

/** Set while pushParametersFromSettings runs on this thread: the changes it
    makes come from the model and must not be written back into it. */
thread_local bool pushingFromModel = false;

/** The message thread, or a host thread that holds the message manager's
    lock (JUCE's VST3 wrapper takes it for the host's calls on Linux): either
    may wait for the model. */
bool mayWaitForTheModel() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->currentThreadHasLockedMessageManager();
}

constexpr double largestSampleRate = 384000.0;
} // namespace

//==============================================================================
void ZemTovensAudioProcessor::EngineDeleter::operator() (DrumEngine* e) const noexcept
{
    if (e == nullptr)
        return;
    e->~DrumEngine();
    ::operator delete (static_cast<void*> (e), std::align_val_t { 64 });
}

std::unique_ptr<DrumEngine, ZemTovensAudioProcessor::EngineDeleter> ZemTovensAudioProcessor::makeEngine() noexcept
{
    static_assert (alignof (DrumEngine) <= 64);
    void* memory = ::operator new (sizeof (DrumEngine), std::align_val_t { 64 }, std::nothrow);
    if (memory == nullptr)
        return {};
    try
    {
        return std::unique_ptr<DrumEngine, EngineDeleter> (new (memory) DrumEngine());
    }
    catch (...)
    {
        ::operator delete (memory, std::align_val_t { 64 });
        return {};
    }
}

void ZemTovensAudioProcessor::SettingsLock::enter() noexcept
{
    if (tryEnter())
        return;
    for (int i = 0; i < 20; ++i)
        if (tryEnter())
            return;
    while (! tryEnter())
        std::this_thread::yield();
}

//==============================================================================
ZemTovensAudioProcessor::ZemTovensAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      liveModel ([] { RingModel m; m.applyPreset (rings::doublesPreset()); return m; }()),
      stagingModel (liveModel),
      parameters (*this, nullptr, "params", params::createLayout (liveModel))
{
    for (int i = 0; i < params::count; ++i)
        pendingValues[static_cast<std::size_t> (i)].store (params::plainValueOf (liveModel, i), std::memory_order_relaxed);

    for (int i = 0; i < params::globalCount; ++i)
        parameters.addParameterListener (params::idOf (i), this);

    engine = makeEngine();
    if (engine != nullptr)
    {
        engine->setMasterGain (defaultMasterGain);
        setMasterSectionToFxChainDefaults();
        loadDefaultKit();
    }

    for (int i = params::globalCount; i < params::count; ++i)
        parameters.addParameterListener (params::idOf (i), this);
    refreshLatency();
    parameterEcho.startTimerHz (20);
}

void ZemTovensAudioProcessor::refreshLatency()
{
    // The master-bus processor delays the whole signal; the host lines the
    // plug-in's audio up with the other tracks by this much.
    const int latency = engine != nullptr ? engine->latencySamples() : 0;
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

ZemTovensAudioProcessor::~ZemTovensAudioProcessor()
{
    parameterEcho.stopTimer();
    for (int i = 0; i < params::count; ++i)
        parameters.removeParameterListener (params::idOf (i), this);
}

bool ZemTovensAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet().isDisabled()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* ZemTovensAudioProcessor::createEditor()
{
    return new DrumPluginEditor (*this);
}

//==============================================================================
void ZemTovensAudioProcessor::setMasterSectionToFxChainDefaults()
{
    // What the main view's FX chain applies to a fresh engine, so that the
    // plug-in sounds the same whether or not its editor was ever opened: the
    // chain's defaults with the engine's own master filter and order.
    auto bus = engine->busSettings();
    const auto fromEngine = FxChainSettings::fromBusSettings (bus);
    FxChainSettings chain;
    chain.filterType = fromEngine.filterType;
    chain.filterStyle = fromEngine.filterStyle;
    chain.filterCutoffHz = fromEngine.filterCutoffHz;
    chain.filterResonance = fromEngine.filterResonance;
    chain.filterMix = fromEngine.filterMix;
    chain.filterEnabled = fromEngine.filterEnabled;
    chain.filterFirst = fromEngine.filterFirst;
    chain.applyTo (bus);
    engine->setMasterSection (bus);
}

juce::File ZemTovensAudioProcessor::findPackFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("TOVENS_PACK_DIR", {});
    if (fromEnvironment.isNotEmpty())
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (fromEnvironment);
        if (folder.isDirectory())
            return folder;
    }
    // The workspace the user chose in the program or an editor, as the main view takes it.
    else if (const auto chosen = rememberedWorkspace(); chosen.isDirectory())
    {
        return chosen;
    }
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    for (const auto* name : { "Sprigpack 1", "ZEM Sample Pack 1" })
    {
        const auto pack = music.getChildFile ("ZEM").getChildFile (name);
        if (pack.isDirectory())
            return pack;
    }
    return music.getChildFile ("ZEM Drum Packs");
}

void ZemTovensAudioProcessor::loadDefaultKit()
{
    // The same sounds in the same order as the main view's scan of this folder,
    // once what an installation killed half-way left there is gone.
    const auto folder = findPackFolder();
    (void) removeStalePackLeftovers (folder, juce::File::getSpecialLocation (juce::File::tempDirectory));
    const std::lock_guard lock (modelMutex);
    workspace = folder;
    const auto sounds = scanWorkspaceSounds (folder);
    for (int pad = 0; pad < std::min (sounds.size(), padCount); ++pad)
    {
        if (! loadPadSample (pad, sounds.getReference (pad)))
            continue;
        padSources[static_cast<std::size_t> (pad)] = { sounds.getReference (pad), {} };
        padStateSet.store (true, std::memory_order_relaxed);
    }
    applyPackDefaultKit (folder);
}

void ZemTovensAudioProcessor::applyPackDefaultKit (const juce::File& folder)
{
    // The kit the main view loads after its scan (the starter pack's), so the
    // plug-in plays the same pads, levels and groove before any editor opens.
    const auto kit = readPluginDefaultKit (folder, defaultKitName);
    if (! kit)
        return;
    const std::lock_guard lock (modelMutex);
    for (int pad = 0; pad < padCount; ++pad)
    {
        const auto at = static_cast<std::size_t> (pad);
        const auto& name = kit->files[at];
        const auto file = childWithin (folder, name);
        if (file == juce::File())
            continue;
        if (padSources[at].file != file && ! loadPadSample (pad, file))
            continue;
        padSources[at] = { file, {} };
        engine->setPadGain (pad, kit->gains[at]);
        engine->setPadMuteGroup (pad, static_cast<std::uint8_t> (kit->muteGroups[at]));
        engine->setPadSend (pad, 1, kit->reverbSends[at]);
        padStateSet.store (true, std::memory_order_relaxed);
    }
    for (std::size_t r = 0; r < kit->ringPads.size(); ++r)
    {
        liveModel.rings[r].pads = kit->ringPads[r];
        liveModel.rings[r].padInverts = kit->ringInverts[r];
    }
    liveModel.centre.pad = kit->centrePad;
    publishSettings();
}

bool ZemTovensAudioProcessor::loadPadSample (int pad, const juce::File& file)
{
    if (engine == nullptr || pad < 0 || pad >= padCount)
        return false;

    // A pipe or a device named by a host's project would block or never end.
    const auto reader = openAudioFile (file);
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->numChannels < 1)
        return false;

    const auto rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate > largestSampleRate)
        return false;
    const auto capRate = rate > 0.0 ? rate : 48000.0;
    if (static_cast<double> (reader->lengthInSamples) > maxSampleSeconds * capRate)
        return false;

    // All pads together stay within the engine's memory for samples.
    if (static_cast<std::uint64_t> (reader->lengthInSamples) > engine->sampleFramesAvailable (pad))
        return false;

    const auto length = static_cast<int> (reader->lengthInSamples);
    std::vector<float> samples;
    try
    {
        samples.resize (static_cast<std::size_t> (length));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    float* channels[] { samples.data() };
    if (! reader->read (channels, 1, 0, length))
        return false;
    for (auto& s : samples)
        if (! std::isfinite (s))
            s = 0.0f;

    if (! engine->setPadSample (pad, std::move (samples), static_cast<float> (rate)))
        return false;
    // As the main view loads a sample: the whole of it, one-shot, one voice, at -6 dB.
    const auto lengthMs = static_cast<double> (length) * 1000.0 / (rate > 0.0 ? rate : 48000.0);
    engine->setPadRegion (pad, 0.0f, static_cast<float> (lengthMs), freshPadAttackMs, freshPadReleaseMs);
    engine->setPadPlayback (pad, false, 0);
    engine->setPadPolyphony (pad, 1);
    engine->setPadGain (pad, loadedPadGain);
    if (rate > 0.0)
    {
        const auto seconds = static_cast<double> (length) / rate;
        if (seconds > tailSeconds.load (std::memory_order_relaxed))
            tailSeconds.store (seconds, std::memory_order_relaxed);
    }
    return true;
}

//==============================================================================
void ZemTovensAudioProcessor::parameterChanged (const juce::String& parameterId, float newValue)
{
    const auto index = params::indexOf (parameterId);
    if (index < 0 || pushingFromModel)
        return;

    const auto bit = std::uint64_t { 1 } << index;
    // A ring's steps clamp its other fields: all eight are compared with the host's.
    const auto ring = (index - params::globalCount) / params::perRing;
    const auto affected = index >= params::globalCount && index < params::firstCentre
                              ? ((std::uint64_t { 1 } << params::perRing) - 1) << (params::globalCount + ring * params::perRing)
                              : bit;
    parametersToCheck.fetch_or (affected, std::memory_order_relaxed);
    pendingValues[static_cast<std::size_t> (index)].store (newValue, std::memory_order_relaxed);
    // Release: the value above is visible to whoever sees the bit.
    pendingForLive.fetch_or (bit, std::memory_order_release);
    pendingForAudio.fetch_or (bit, std::memory_order_release);

    // The audio thread applies the change to its own copy next block;
    // liveModel takes it at the next publish.
    if (mayWaitForTheModel())
    {
        publishSettings();
        return;
    }
    if (std::this_thread::get_id() == audioThread.load (std::memory_order_relaxed))
        return;
    // Other host threads never wait on the view: when the model is busy the
    // change waits for the next publish (the audio side has it already).
    std::unique_lock lock (modelMutex, std::try_to_lock);
    if (lock.owns_lock())
        publishSettings();
}

void ZemTovensAudioProcessor::publishSettings()
{
    const std::lock_guard lock (modelMutex);
    settingsLock.enter();
    // Folded in under the staging lock: the audio thread either sees the bits
    // still pending (and applies them itself) or a staging copy that has them.
    auto bits = pendingForLive.exchange (0, std::memory_order_acquire);
    for (int i = 0; bits != 0; ++i, bits >>= 1)
        if ((bits & 1) != 0)
            params::apply (liveModel, i, pendingValues[static_cast<std::size_t> (i)].load (std::memory_order_relaxed));
    stagingModel = liveModel;
    settingsLock.exit();
    publishGeneration.fetch_add (1, std::memory_order_relaxed);
}

void ZemTovensAudioProcessor::pushParametersFromSettings()
{
    const auto model = copyLiveModel();
    const juce::ScopedValueSetter<bool> guard (pushingFromModel, true);
    for (int i = 0; i < params::count; ++i)
    {
        if (auto* p = parameters.getParameter (params::idOf (i)))
        {
            p->setValueNotifyingHost (p->convertTo0to1 (params::plainValueOf (model, i)));
        }
    }
}

void ZemTovensAudioProcessor::echoClampedParameters()
{
    auto bits = parametersToCheck.exchange (0, std::memory_order_relaxed);
    if (bits == 0)
        return;
    const auto model = copyLiveModel();
    const juce::ScopedValueSetter<bool> guard (pushingFromModel, true);
    for (int i = 0; bits != 0; ++i, bits >>= 1)
    {
        if ((bits & 1) == 0)
            continue;
        auto* p = parameters.getParameter (params::idOf (i));
        if (p == nullptr)
            continue;
        const auto plays = p->convertTo0to1 (params::plainValueOf (model, i));
        if (params::idOf (i).startsWith ("mult"))
        {
            // A value between two multipliers plays the nearer one and is left
            // as the host set it, unless fewer steps changed what it plays.
            auto asTheHostSays = model;
            params::apply (asTheHostSays, i, p->convertFrom0to1 (p->getValue()));
            if (asTheHostSays == model)
                continue;
        }
        else if (std::abs (p->getValue() - plays) < 1.0e-6f)
        {
            continue;
        }
        p->setValueNotifyingHost (plays);
    }
}

RingModel ZemTovensAudioProcessor::copyLiveModel()
{
    const std::lock_guard lock (modelMutex);
    if (pendingForLive.load (std::memory_order_acquire) != 0)
        publishSettings();
    return liveModel;
}

juce::String ZemTovensAudioProcessor::storedForm (const PadSource& source) const
{
    if (source.unresolved.isNotEmpty())
        return source.unresolved;
    return source.file.getFullPathName().isEmpty() ? juce::String() : storedSamplePath (workspace, source.file);
}

juce::String ZemTovensAudioProcessor::getPadPath (int pad)
{
    if (pad < 0 || pad >= padCount)
        return {};
    const std::lock_guard lock (modelMutex);
    return storedForm (padSources[static_cast<std::size_t> (pad)]);
}

void ZemTovensAudioProcessor::setPadPath (int pad, const juce::String& path)
{
    if (pad < 0 || pad >= padCount)
        return;
    const std::lock_guard lock (modelMutex);
    // Kept as the file it names, so that a later change of workspace does not
    // make the path name another one.
    const auto file = resolveSamplePath (workspace, {}, path);
    padSources[static_cast<std::size_t> (pad)] = { file, file.getFullPathName().isEmpty() ? path : juce::String() };
    padStateSet.store (true, std::memory_order_relaxed);
}

void ZemTovensAudioProcessor::setWorkspaceFolder (const juce::File& folder)
{
    const std::lock_guard lock (modelMutex);
    workspace = folder;
}

juce::File ZemTovensAudioProcessor::getWorkspaceFolder()
{
    const std::lock_guard lock (modelMutex);
    return workspace;
}

//==============================================================================
void ZemTovensAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::array<juce::String, padCount> paths;
    RingModel model;
    state::Settings settings;
    {
        const std::lock_guard lock (modelMutex);
        model = copyLiveModel();
        for (std::size_t pad = 0; pad < paths.size(); ++pad)
            paths[pad] = storedForm (padSources[pad]);
        settings.workspace = workspace.getFullPathName();
    }
    if (engine != nullptr)
        settings.masterGain = engine->getMasterGain();
    const auto chunk = state::makeChunk (rhythmToText (model), paths, settings);
    destData.replaceAll (chunk.data(), chunk.size());
}

void ZemTovensAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || static_cast<std::size_t> (sizeInBytes) > state::maxChunkBytes)
        return;
    const auto parsed = state::parseChunk (data, static_cast<std::size_t> (sizeInBytes));

    {
        const std::lock_guard lock (modelMutex);
        auto restored = copyLiveModel();
        if (rhythmFromText (restored, parsed.rhythm).ok) // its warnings are not shown anywhere
        {
            liveModel = restored;
            pushParametersFromSettings();
            publishSettings();
        }
    }

    if (! parsed.hasMarker)
        return;
    if (engine != nullptr && parsed.settings.masterGain)
        engine->setMasterGain (*parsed.settings.masterGain);

    // From here on the pads are the restored state's: an editor opened later loads none over them.
    padStateSet.store (true, std::memory_order_relaxed);
    const std::lock_guard lock (modelMutex);
    const auto saved = savedWorkspaceFolder (parsed.settings.workspace);
    juce::Array<juce::File> sounds; // for paths made absolute on Windows, found by their name
    bool scanned = false;
    for (const auto& line : parsed.pads)
        restorePad (line.pad, line.path, saved, sounds, scanned);
}

void ZemTovensAudioProcessor::restorePad (int pad, const juce::String& path, const juce::File& savedWorkspace,
                                          juce::Array<juce::File>& sounds, bool& scanned)
{
    auto& source = padSources[static_cast<std::size_t> (pad)];
    if (path.isEmpty())
    {
        // The user emptied the pad.
        source = {};
        if (engine != nullptr)
            engine->clearPadSample (pad);
        return;
    }

    if (isStoredPathAbsolute (path) && ! path.startsWithChar ('/') && ! scanned)
    {
        sounds = scanWorkspaceSounds (workspace);
        scanned = true;
    }
    const auto file = resolveSamplePath (workspace, sounds, path, savedWorkspace);
    const bool alreadyLoaded = file.getFullPathName().isNotEmpty() && file.existsAsFile() && file == source.file
                               && source.unresolved.isEmpty() && engine != nullptr && engine->padHasSample (pad);
    source = { file, file.getFullPathName().isEmpty() ? path : juce::String() };
    if (alreadyLoaded)
        return;
    // A file that is missing or does not load leaves the pad empty, never
    // with the sound it had; the path stays, and the editor reports it.
    if (! loadPadSample (pad, file) && engine != nullptr)
        engine->clearPadSample (pad);
}

//==============================================================================
void ZemTovensAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    appliedGeneration = publishGeneration.load (std::memory_order_relaxed) - 1;
    if (engine != nullptr)
        engine->prepare (static_cast<float> (newSampleRate));
}

void ZemTovensAudioProcessor::releaseResources()
{
    // No block follows to end the notes still sounding: they end at the top of
    // the next one (a host may also never resume; its own reset ends them then).
    flushPendingAtNextBlock = pendingCount > 0;
    keptCount = 0;
    expectedBlockStart = -1.0;
    if (engine != nullptr)
        engine->stop();
}

void ZemTovensAudioProcessor::auditionPad (int pad, float velocity) noexcept
{
    if (pad < 0 || pad >= padCount)
        return;
    auditionQueue.push ({ pad, std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f });
}

int ZemTovensAudioProcessor::drainPadHits (HostPadHit* out, int capacity) noexcept
{
    return out == nullptr ? 0 : padHitQueue.popInto (out, std::clamp (capacity, 0, 64));
}

int ZemTovensAudioProcessor::drainRingHits (std::int32_t* out, int capacity) noexcept
{
    if (out == nullptr)
        return 0;
    int count = 0;
    RingCellHit hit;
    const auto most = std::clamp (capacity, 0, 64);
    while (count < most && ringHitQueue.pop (hit))
        out[count++] = hit.cell;
    return count;
}

void ZemTovensAudioProcessor::takeSettings() noexcept
{
    std::uint64_t bits = 0;
    const auto generation = publishGeneration.load (std::memory_order_relaxed);
    if (generation != appliedGeneration && settingsLock.tryEnter())
    {
        // The staging copy already holds every change folded into it; applying
        // those again on top would give another ring than the live model's
        // (a ring's step count clamps its onsets, rotation and multiplier, so
        // the order of changes matters). Only changes not folded yet apply.
        // Taken in this order: a change sets its live bit before its audio
        // bit, so whatever the exchange drops is either in the copy or in
        // the live bits read after it.
        pendingForAudio.exchange (0, std::memory_order_acquire);
        audioModel = stagingModel;
        bits = pendingForLive.load (std::memory_order_acquire);
        settingsLock.exit();
        appliedGeneration = generation;
    }
    else
    {
        bits = pendingForAudio.exchange (0, std::memory_order_acquire);
    }
    for (int i = 0; bits != 0; ++i, bits >>= 1)
        if ((bits & 1) != 0)
            params::apply (audioModel, i, pendingValues[static_cast<std::size_t> (i)].load (std::memory_order_relaxed));
}

} // namespace zem::tovens

//==============================================================================
/** The VST3 wrapper's factory calls this for every new instance (message
    thread): theme storage first, then the processor; null when it cannot be made. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    try
    {
        zem::ui::installThemeStorage();
    }
    catch (...)
    {
        // The plug-in plays without its themes.
    }
    try
    {
        return new zem::tovens::ZemTovensAudioProcessor();
    }
    catch (...)
    {
        return nullptr;
    }
}
