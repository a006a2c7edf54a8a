#include "plugin/ZemTovensAudioProcessor.h"

#include "documents/FxChainSettings.h"
#include "documents/LibrarySettingsFile.h"
#include "documents/PadSampleFile.h"
#include "documents/RegularFiles.h"
#include "documents/RhythmDocument.h"
#include "documents/ViewServices.h"
#include "documents/WorkspaceScan.h"
#include "engine/DrumEngine.h"
#include "library/StarterPack.h"
#include "plugin/DrumPluginEditor.h"
#include "plugin/PluginDefaultKit.h"
#include "plugin/PluginKit.h"
#include "plugin/PluginParameters.h"
#include "plugin/PluginState.h"
#include "plugin/RingMultiplyParameter.h"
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
      parameters (*this, nullptr, "params", params::createLayout (liveModel, ringSteps))
{
    for (int r = 0; r < RingModel::ringCount; ++r)
        ringSteps[static_cast<std::size_t> (r)].store (liveModel.rings[static_cast<std::size_t> (r)].n, std::memory_order_relaxed);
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
    latencyWatch.start();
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
    FxChainSettings::defaultsKeepingFilter (bus).applyTo (bus);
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
    // and the same rule: a sound that does not load takes no pad.
    const auto folder = findPackFolder();
    const std::lock_guard lock (modelMutex);
    workspace = folder;
    juce::StringArray unreadable;
    const auto sounds = scanWorkspaceSounds (folder, &unreadable);
    const auto fill = fillPadsInOrder (sounds, padCount, [this] (int pad, const juce::File& file)
    {
        const auto loaded = decodeIntoPad (pad, file);
        if (loaded.wasOk())
        {
            padSources[static_cast<std::size_t> (pad)] = { file, {} };
            padStateSet.store (true, std::memory_order_relaxed);
        }
        return loaded;
    });
    startupFailures = unreadableNameLines (unreadable);
    startupFailures.addArray (fill.failures);
    applyPackDefaultKit (folder);
}

juce::StringArray ZemTovensAudioProcessor::takeStartupFailures()
{
    const std::lock_guard lock (modelMutex);
    auto lines = std::move (startupFailures);
    startupFailures.clear();
    return lines;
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
        if (padSources[at].file != file)
            if (const auto loaded = decodeIntoPad (pad, file); loaded.failed())
            {
                // Worded as the view's kit load words a skipped sample.
                startupFailures.add ("Pad " + juce::String (pad + 1) + ": " + loaded.getErrorMessage());
                continue;
            }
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
    kitState.kitName = defaultKitName;
    publishSettings();
}

bool ZemTovensAudioProcessor::loadPadSample (int pad, const juce::File& file)
{
    return decodeIntoPad (pad, file).wasOk();
}

juce::Result ZemTovensAudioProcessor::decodeIntoPad (int pad, const juce::File& file)
{
    const auto fail = [&file] (const juce::String& why)
    {
        return juce::Result::fail ("Sample \"" + file.getFileName() + "\" skipped: " + why);
    };
    if (engine == nullptr || pad < 0 || pad >= padCount)
        return fail ("no such pad");

    // The view's decoding: the whole file mixed down to mono, a pipe or a
    // device named by a host's project refused before it is opened.
    auto read = readPadSample (file, *engine, pad);
    if (! read.ok())
        return fail (read.problem);
    const auto rate = read.rateHz;
    const auto length = static_cast<int> (read.mono.size());
    auto& samples = read.mono;

    if (! engine->setPadSample (pad, std::move (samples), static_cast<float> (rate)))
        return fail ("the engine refused it");
    // As the main view loads a sample: the whole of it, one-shot, one voice,
    // at -6 dB; the region's end in ms worked out as the view's documents do.
    const auto lengthMs = static_cast<double> (length) * (1000.0 / (rate > 0.0 ? rate : 48000.0));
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
    return juce::Result::ok();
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
    if (index >= params::globalCount && index < params::firstCentre && (index - params::globalCount) % params::perRing == 0)
    {
        // The multiply parameter's text follows the steps at once.
        RingSettings steps;
        steps.setSteps (static_cast<int> (std::lround (std::clamp (newValue, -1.0e6f, 1.0e6f))));
        ringSteps[static_cast<std::size_t> (ring)].store (steps.n, std::memory_order_relaxed);
    }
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
    for (std::size_t r = 0; r < ringSteps.size(); ++r)
        ringSteps[r].store (liveModel.rings[r].n, std::memory_order_relaxed);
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

void ZemTovensAudioProcessor::restoreMultiplyValues (const std::optional<std::array<float, RingModel::ringCount>>& values)
{
    // The host's own values, where they play the multipliers restored: a
    // project reopens with the very values it was saved with.
    if (! values)
        return;
    const auto model = copyLiveModel();
    const juce::ScopedValueSetter<bool> guard (pushingFromModel, true);
    for (int r = 0; r < RingModel::ringCount; ++r)
    {
        const auto v = (*values)[static_cast<std::size_t> (r)];
        const auto& ring = model.rings[static_cast<std::size_t> (r)];
        auto* p = parameters.getParameter (params::idOf (params::multiplyIndex (r)));
        if (p != nullptr && RingMultiplyParameter::indexFor (v, ring.n) == ring.multIndex)
            p->setValueNotifyingHost (v);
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
        // A multiply value between two multipliers is told as the one it plays, too.
        const auto plays = p->convertTo0to1 (params::plainValueOf (model, i));
        if (std::abs (p->getValue() - plays) < 1.0e-6f)
            continue;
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

KitViewState ZemTovensAudioProcessor::getKitViewState()
{
    const std::lock_guard lock (modelMutex);
    return engine != nullptr ? pluginkit::asPlayed (*engine, kitState) : kitState;
}

void ZemTovensAudioProcessor::setKitViewState (const KitViewState& state)
{
    const std::lock_guard lock (modelMutex);
    kitState = state;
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
        settings.kitName = kitState.kitName;
        if (engine != nullptr)
            settings.kit = pluginkit::write (*engine, model, kitState).toStdString();
    }
    if (engine != nullptr)
        settings.masterGain = engine->getMasterGain();
    std::array<float, RingModel::ringCount> multiply {};
    for (int r = 0; r < RingModel::ringCount; ++r)
        if (auto* p = parameters.getParameter (params::idOf (params::multiplyIndex (r))))
            multiply[static_cast<std::size_t> (r)] = p->getValue();
    settings.multiplyValues = multiply;
    const auto chunk = state::makeChunk (rhythmToText (model), paths, settings);
    destData.replaceAll (chunk.data(), chunk.size());
}

void ZemTovensAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || static_cast<std::size_t> (sizeInBytes) > state::maxChunkBytes)
        return;
    const auto parsed = state::parseChunk (data, static_cast<std::size_t> (sizeInBytes));

    bool rhythmRestored = false;
    {
        const std::lock_guard lock (modelMutex);
        auto restored = copyLiveModel();
        if (rhythmFromText (restored, parsed.rhythm).ok) // its warnings are not shown anywhere
        {
            liveModel = restored;
            rhythmRestored = true;
        }
    }
    // Outside the model's mutex: a host's parameter change holds JUCE's
    // listener lock when it takes that mutex, so the parameters are never
    // told anything while it is held.
    if (rhythmRestored)
    {
        pushParametersFromSettings();
        restoreMultiplyValues (parsed.settings.multiplyValues);
        publishSettings();
        // The stutter's shape plays from the engine, whether or not an editor opens.
        if (engine != nullptr)
            engine->postStutterSettings (copyLiveModel().stutter);
    }

    if (! parsed.hasMarker)
    {
        settleAtNextBlock.store (true, std::memory_order_release);
        return;
    }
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

    // The kit's settings on the samples just restored; a chunk without a
    // readable kit part leaves them as they are.
    if (engine != nullptr && parsed.settings.kit)
    {
        if (auto restored = pluginkit::apply (*engine, liveModel, kitState, *parsed.settings.kit, state::maxChunkBytes))
            kitState = std::move (*restored);
        publishSettings();
    }
    kitState.kitName = parsed.settings.kitName;
    // Release: after every command of the restore. The restored settings are
    // applied settled (at the next block, or at the next prepareToPlay), not
    // glided into from what played before.
    settleAtNextBlock.store (true, std::memory_order_release);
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
void ZemTovensAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    reserveMidi (newSampleRate, maximumBlockSize);
    appliedGeneration = publishGeneration.load (std::memory_order_relaxed) - 1;
    if (engine != nullptr)
    {
        // Settled before the first block, not during it: what the message
        // side posted since the last block (a fresh engine's buses, a
        // restored state) is applied first, so the effects and the master
        // smoothers start at those settings instead of gliding into them.
        // Every activation then starts from the same state.
        engine->stop();
        engine->prepare (static_cast<float> (newSampleRate));
        settleAtNextBlock.store (false, std::memory_order_relaxed);
    }
}

void ZemTovensAudioProcessor::reserveMidi (double rate, int maximumBlockSize)
{
    // The steps a block can touch at the fastest tempo (one before and after
    // its span and the swing offset included), each with every hit on every
    // channel and its note-off; every note-off pending, the kept hits and
    // the auditions; the host's own events.
    constexpr int perStep = RingSequencer::maxPadHitsPerStep * maxChannelsPerHit;
    const auto samples = static_cast<double> (std::max (maximumBlockSize, 1024));
    const auto blockBeats = samples / (rate > 0.0 ? rate : 44100.0) * maxReservedTempoBpm / 60.0;
    // Longer blocks than 32 beats (two seconds at that tempo) grow the storage when they come.
    const auto steps = static_cast<std::size_t> (std::ceil (std::min (blockBeats, 32.0) * 4.0)) + 4;
    const auto events = steps * perStep * 2 + maxPendingNoteOffs + 2 * maxKeptHits + 2 * auditionSlots + reservedHostEvents;
    const auto bytes = events * midiEventBytes;
    mergedMidi.ensureSize (bytes);
    for (std::size_t i = 0; i < spareMidi.size(); ++i)
    {
        spareMidi[i].clear();
        spareMidi[i].ensureSize (bytes);
        reservedMidiStorage[i] = spareMidi[i].data.begin();
    }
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
