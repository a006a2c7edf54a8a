#include "plugin/ZemTovensAudioProcessor.h"

#include "documents/FxChainSettings.h"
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
    // The same sounds in the same order as the main view's scan of this folder.
    const auto folder = findPackFolder();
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
        const auto file = folder.getChildFile (name);
        if (name.isEmpty() || juce::File::isAbsolutePath (name) || ! file.isAChildOf (folder))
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

namespace
{
/** Bytes one short MIDI message takes in a juce::MidiBuffer: time, size, data. */
constexpr std::size_t midiEventBytes = sizeof (std::int32_t) + sizeof (std::uint16_t) + 3;

juce::uint8 velocityByte (float velocity) noexcept
{
    return static_cast<juce::uint8> (RingSequencer::midiVelocity (velocity));
}

int clampOffset (double samples, int n) noexcept
{
    // Truncated toward zero, then kept inside the block.
    if (! (samples > 0.0))
        return 0;
    return samples >= static_cast<double> (n - 1) ? n - 1 : static_cast<int> (samples);
}
} // namespace

void ZemTovensAudioProcessor::drainAuditionQueue (juce::MidiBuffer& midi, int numSamples) noexcept
{
    const auto anySolo = std::any_of (audioModel.padSolo.begin(), audioModel.padSolo.end(), [] (bool s) { return s; });
    AuditionRequest request;
    while (auditionQueue.pop (request))
    {
        if (request.pad < 0 || request.pad >= padCount)
            continue;
        const auto p = static_cast<std::size_t> (request.pad);
        if (audioModel.padMute[p] || (anySolo && ! audioModel.padSolo[p]))
            continue;
        const auto note = (audioModel.padBaseNote + request.pad) & 0x7f;
        if (hostSynced && expectedBlockStart >= 0.0)
        {
            // A sixteenth after the end of the block just sequenced.
            noteOnWithNoteOff (midi, 1, note, request.velocity, 0, expectedBlockStart + 0.25);
            continue;
        }
        addNoteOn (midi, 1, note, velocityByte (request.velocity), 0);
        addNoteOff (midi, 1, note, std::max (numSamples - 1, 0));
    }
}

void ZemTovensAudioProcessor::noteOnWithNoteOff (juce::MidiBuffer& midi, int channel, int note, float velocity,
                                                  int offset, double offBeat) noexcept
{
    if (pendingCount == maxPendingNoteOffs)
    {
        // Full: the oldest sounding note ends here, before the new note-on, so
        // that no note goes out without its note-off. Never before its own
        // note-on in this block.
        int oldest = 0;
        for (int i = 1; i < pendingCount; ++i)
            if (pendingNoteOffs[static_cast<std::size_t> (i)].serial < pendingNoteOffs[static_cast<std::size_t> (oldest)].serial)
                oldest = i;
        auto& victim = pendingNoteOffs[static_cast<std::size_t> (oldest)];
        const auto at = victim.block == blockCounter ? std::max (offset, victim.onOffset) : offset;
        addNoteOff (midi, victim.channel, victim.note, at);
        victim = pendingNoteOffs[static_cast<std::size_t> (--pendingCount)];
    }
    addNoteOn (midi, channel, note & 0x7f, velocityByte (velocity), offset);
    pendingNoteOffs[static_cast<std::size_t> (pendingCount++)] = {
        offBeat, noteSerial++, blockCounter, offset, static_cast<std::uint8_t> (channel), static_cast<std::uint8_t> (note & 0x7f)
    };
}

void ZemTovensAudioProcessor::flushNoteOffs (juce::MidiBuffer& midi) noexcept
{
    for (int i = 0; i < pendingCount; ++i)
    {
        const auto& off = pendingNoteOffs[static_cast<std::size_t> (i)];
        addNoteOff (midi, off.channel, off.note, 0);
    }
    pendingCount = 0;
}

void ZemTovensAudioProcessor::reserveMidi (juce::MidiBuffer& midi, std::int64_t steps) noexcept
{
    // Every note-on of the block's steps and kept hits, every note-off that
    // may be sent (including those that make room) and the auditions; the
    // host's own events on top. Nothing happens while the room is there.
    const auto perStep = static_cast<std::size_t> (RingSequencer::maxPadHitsPerStep * maxChannelsPerHit);
    const auto events = static_cast<std::size_t> (std::max<std::int64_t> (steps, 0)) * perStep * 2
                      + static_cast<std::size_t> (maxPendingNoteOffs + 2 * maxKeptHits + 2 * auditionSlots);
    const auto bytes = static_cast<std::size_t> (midi.data.size()) + events * midiEventBytes;
    midi.ensureSize (bytes);
    mergedMidi.ensureSize (bytes);
}

void ZemTovensAudioProcessor::addShortMessage (juce::MidiBuffer& midi, std::uint8_t status, std::uint8_t data1,
                                               std::uint8_t data2, int offset) noexcept
{
    if (blockEventCount == maxBlockEvents)
        commitMidi (midi);
    blockEvents[static_cast<std::size_t> (blockEventCount)] = {
        offset, static_cast<std::uint32_t> (blockEventCount), { status, data1, data2 }
    };
    ++blockEventCount;
}

void ZemTovensAudioProcessor::addNoteOn (juce::MidiBuffer& midi, int channel, int note, juce::uint8 velocity, int offset) noexcept
{
    addShortMessage (midi, static_cast<std::uint8_t> (0x90 | ((channel - 1) & 0x0f)), static_cast<std::uint8_t> (note & 0x7f),
                     velocity, offset);
}

void ZemTovensAudioProcessor::addNoteOff (juce::MidiBuffer& midi, int channel, int note, int offset) noexcept
{
    addShortMessage (midi, static_cast<std::uint8_t> (0x80 | ((channel - 1) & 0x0f)), static_cast<std::uint8_t> (note & 0x7f),
                     0, offset);
}

void ZemTovensAudioProcessor::commitMidi (juce::MidiBuffer& midi) noexcept
{
    if (blockEventCount == 0)
        return;
    // By time, and in the order they were made at one time: what adding each
    // with MidiBuffer::addEvent gives, without its scan from the start of the
    // buffer for every event (thousands on a dense step).
    const auto begin = blockEvents.begin();
    const auto end = begin + blockEventCount;
    std::sort (begin, end, [] (const BlockEvent& a, const BlockEvent& b)
    {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });
    blockEventCount = 0;

    if (midi.isEmpty() || midi.getLastEventTime() <= begin->time)
    {
        for (auto e = begin; e != end; ++e)
            appendMidiEvent (midi, e->time, e->bytes.data(), 3);
        return;
    }

    // The host's events stay first among events of the same time.
    mergedMidi.clear();
    auto ours = begin;
    for (const auto host : midi)
    {
        for (; ours != end && ours->time < host.samplePosition; ++ours)
            appendMidiEvent (mergedMidi, ours->time, ours->bytes.data(), 3);
        appendMidiEvent (mergedMidi, host.samplePosition, host.data, host.numBytes);
    }
    for (; ours != end; ++ours)
        appendMidiEvent (mergedMidi, ours->time, ours->bytes.data(), 3);
    midi.clear();
    midi.data.addArray (mergedMidi.data.begin(), mergedMidi.data.size());
}

void ZemTovensAudioProcessor::appendMidiEvent (juce::MidiBuffer& midi, int time, const juce::uint8* bytes, int size) noexcept
{
    // The buffer's own layout (JUCE 7): the time, the size, the bytes. Only
    // ever appended at or after the last event's time, so the order holds;
    // the tests check it against MidiBuffer::addEvent.
    const auto time32 = static_cast<std::int32_t> (time);
    const auto size16 = static_cast<std::uint16_t> (size);
    std::array<juce::uint8, sizeof (time32) + sizeof (size16)> header {};
    std::memcpy (header.data(), &time32, sizeof (time32));
    std::memcpy (header.data() + sizeof (time32), &size16, sizeof (size16));
    midi.data.addArray (header.data(), static_cast<int> (header.size()));
    midi.data.addArray (bytes, size);
}

void ZemTovensAudioProcessor::pushRingHits (std::int64_t step) noexcept
{
    std::array<RingHit, 4> ringHits {};
    const auto count = sequencer.ringHitsAtStep (step, ringHits.data(), static_cast<int> (ringHits.size()));
    for (int i = 0; i < count; ++i)
        if (const auto& hit = ringHits[static_cast<std::size_t> (i)]; hit.audible)
            ringHitQueue.push ({ hit.cell, hit.weight });
    if (audioModel.centreAudible (audioModel.centre))
    {
        std::array<float, 8> velocities {};
        if (sequencer.centreHits (step, velocities.data(), static_cast<int> (velocities.size())) > 0)
            ringHitQueue.push ({ ringcells::centre, velocities[0] });
    }
}

void ZemTovensAudioProcessor::applyStutterAction (const StutterAction& action, int offset, double beatsPerSecond) noexcept
{
    if (engine == nullptr || action.kind == StutterAction::none)
        return;
    if (action.kind == StutterAction::start)
    {
        const auto secondsPerBeat = 1.0 / std::max (beatsPerSecond, 0.001);
        engine->core.startStutter (static_cast<float> (action.sliceBeats * secondsPerBeat), offset,
                                   static_cast<float> (action.lengthBeats * secondsPerBeat),
                                   static_cast<float> (secondsPerBeat));
    }
    else
    {
        engine->core.stopStutter (offset);
    }
}

void ZemTovensAudioProcessor::emitScheduledHits (juce::MidiBuffer& midi, double blockStart, double blockEnd,
                                                 double samplesPerBeat, int n) noexcept
{
    for (int i = 0; i < keptCount;)
    {
        const auto kept = keptHits[static_cast<std::size_t> (i)];
        if (kept.beat > blockEnd)
        {
            ++i;
            continue;
        }
        const auto offset = clampOffset ((kept.beat - blockStart) * samplesPerBeat, n);
        noteOnWithNoteOff (midi, kept.channel, kept.note, kept.velocity, offset, kept.beat + kept.gate);
        ringHitQueue.push ({ ringcells::centre, kept.velocity });
        if (kept.pad >= 0)
        {
            padHitQueue.push ({ kept.pad, -1, kept.velocity });
            if (engine != nullptr)
                engine->triggerPadAt (kept.pad, kept.velocity, offset);
        }
        keptHits[static_cast<std::size_t> (i)] = keptHits[static_cast<std::size_t> (--keptCount)];
    }
}

void ZemTovensAudioProcessor::emitStepHits (juce::MidiBuffer& midi, std::int64_t step, int stepOffset, double stepBeat,
                                            double samplesPerBeat, int n) noexcept
{
    auto* hits = hitScratch.data();
    const auto count = sequencer.collectPadHits (step, hits, RingSequencer::maxPadHitsPerStep);
    const auto replaying = RingSequencer::stutterMayRetrigger (audioModel, stutterScheduler, step, true);

    for (int i = 0; i < count; ++i)
    {
        const auto& hit = hits[i];
        // Channel 1, the voice's own (2 centre, 3..6 rings), then 7..16 in order.
        const auto mask = sequencer.midiChannelMask (hit);
        const auto note = sequencer.midiNote (hit);
        const auto beatOffset = sequencer.hitOffsetBeats (hit, step);
        const auto hitBeat = stepBeat + beatOffset;
        const auto sampleOffset = static_cast<std::int64_t> (beatOffset * samplesPerBeat) + stepOffset;

        if (sampleOffset < n)
        {
            const auto offset = static_cast<int> (sampleOffset);
            for (int c = 0; c < 16; ++c)
                if ((mask & (1u << c)) != 0)
                    noteOnWithNoteOff (midi, c + 1, note, hit.velocity, offset, hitBeat + hit.gate);
            if (! replaying)
                padHitQueue.push ({ hit.pad, hit.voice, hit.velocity });
            if (engine != nullptr)
                engine->triggerPadAt (hit.pad, hit.velocity, offset);
            continue;
        }

        bool first = true;
        for (int c = 0; c < 16 && keptCount < maxKeptHits; ++c)
        {
            if ((mask & (1u << c)) == 0)
                continue;
            keptHits[static_cast<std::size_t> (keptCount++)] = {
                hitBeat, hit.gate, hit.velocity, first ? hit.pad : -1,
                static_cast<std::uint8_t> (c + 1), static_cast<std::uint8_t> (note)
            };
            first = false;
        }
    }

    if (! replaying)
        pushRingHits (step);

    // While the stutter repeats, the view shows what it replays.
    std::array<std::int64_t, 16> sources {};
    const auto sourceCount = RingSequencer::stutterReplaySteps (audioModel, stutterScheduler, step, sources.data(),
                                                                static_cast<int> (sources.size()));
    auto* replayed = hitScratch.data() + RingSequencer::maxPadHitsPerStep;
    for (int s = 0; s < sourceCount; ++s)
    {
        pushRingHits (sources[static_cast<std::size_t> (s)]);
        const auto replayCount = sequencer.collectPadHits (sources[static_cast<std::size_t> (s)], replayed,
                                                           RingSequencer::maxPadHitsPerStep);
        for (int i = 0; i < replayCount; ++i)
            padHitQueue.push ({ replayed[i].pad, replayed[i].voice, replayed[i].velocity });
    }
}

void ZemTovensAudioProcessor::runHostSync (juce::MidiBuffer& midi, int n, double tempo, double position) noexcept
{
    const auto beatsPerSecond = tempo / 60.0;
    const auto samplesPerBeat = sampleRate / beatsPerSecond;
    const auto blockEnd = position + (static_cast<double> (n) / sampleRate) * beatsPerSecond;

    // A jump, a loop or a relocation: what sounds now ends at once.
    if (expectedBlockStart >= 0.0 && std::abs (expectedBlockStart - position) > 0.02)
    {
        flushNoteOffs (midi);
        keptCount = 0;
    }

    const auto swingOffset = sequencer.stepStartBeat (1) - 0.25;
    const auto firstStep = static_cast<std::int64_t> (std::floor ((position - swingOffset) * 4.0)) - 1;
    const auto lastStep = static_cast<std::int64_t> (std::floor ((blockEnd + swingOffset) * 4.0)) + 1;
    reserveMidi (midi, lastStep - firstStep + 1);

    for (int i = 0; i < pendingCount;)
    {
        const auto off = pendingNoteOffs[static_cast<std::size_t> (i)];
        if (off.beat > blockEnd)
        {
            ++i;
            continue;
        }
        addNoteOff (midi, off.channel, off.note, clampOffset ((off.beat - position) * samplesPerBeat, n));
        pendingNoteOffs[static_cast<std::size_t> (i)] = pendingNoteOffs[static_cast<std::size_t> (--pendingCount)];
    }

    emitScheduledHits (midi, position, blockEnd, samplesPerBeat, n);

    const auto lastUsable = static_cast<double> (n) - 0.5;
    for (auto j = firstStep; j <= lastStep; ++j)
    {
        const auto t = sequencer.stepStartBeat (j);
        const auto u = (t - position) * samplesPerBeat;
        // A step that rounds into the next block is that block's.
        if (! (u >= -0.5 && u < lastUsable))
            continue;
        const auto offset = std::clamp (static_cast<int> (std::round (u)), 0, n - 1);
        applyStutterAction (stutterScheduler.onStep (audioModel, j, t), offset, beatsPerSecond);
        emitStepHits (midi, j, offset, t, samplesPerBeat, n);
    }
    applyStutterAction (stutterScheduler.releaseIfHeldEnded (audioModel), 0, beatsPerSecond);

    const auto s = static_cast<std::int64_t> (std::floor (4.0 * position));
    if (stutterScheduler.active)
    {
        stutterRateReadout.store (stutterScheduler.division, std::memory_order_relaxed);
        stutterBeatsReadout.store (std::max (position - stutterScheduler.startBeat, 0.0), std::memory_order_relaxed);
        const auto source = RingSequencer::stutterSourceStep (audioModel, stutterScheduler, s, position);
        stutterStepReadout.store (source != s ? static_cast<std::int32_t> (source) : -1, std::memory_order_relaxed);
    }
    else
    {
        stutterRateReadout.store (-1, std::memory_order_relaxed);
        stutterBeatsReadout.store (-1.0, std::memory_order_relaxed);
        stutterStepReadout.store (-1, std::memory_order_relaxed);
    }

    expectedBlockStart = blockEnd;
    hostStep.store (static_cast<std::int32_t> (s), std::memory_order_relaxed);
    hostStepPosition.store (4.0 * position, std::memory_order_relaxed);
}

void ZemTovensAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    audioThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
    const auto n = buffer.getNumSamples();
    if (n <= 0)
        return;
    buffer.clear();
    ++blockCounter;

    takeSettings();
    if (engine != nullptr)
        engine->beginBlock();
    reserveMidi (midi, 0);

    if (flushPendingAtNextBlock)
    {
        // Notes that sounded when the host last stopped processing.
        flushNoteOffs (midi);
        flushPendingAtNextBlock = false;
    }

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();
    const auto tempo = position ? position->getBpm() : juce::Optional<double>();
    const auto ppq = position ? position->getPpqPosition() : juce::Optional<double>();
    const auto synced = position && position->getIsPlaying() && tempo && *tempo > 0.0 && std::isfinite (*tempo)
                        && ppq && std::isfinite (*ppq);

    if (synced)
    {
        if (! hostSynced)
        {
            flushNoteOffs (midi);
            keptCount = 0;
            hostSynced = true;
        }
        hostSyncedReadout.store (true, std::memory_order_relaxed);
        runHostSync (midi, n, *tempo, *ppq);
    }
    else
    {
        if (hostSynced)
        {
            flushNoteOffs (midi);
            stutterScheduler.reset();
            stutterRateReadout.store (-1, std::memory_order_relaxed);
            stutterBeatsReadout.store (-1.0, std::memory_order_relaxed);
            stutterStepReadout.store (-1, std::memory_order_relaxed);
            keptCount = 0;
            if (engine != nullptr)
                engine->core.stopStutter (0);
            hostSynced = false;
        }
        hostSyncedReadout.store (false, std::memory_order_relaxed);
        if (ppq && std::isfinite (*ppq))
        {
            hostStep.store (static_cast<std::int32_t> (std::floor (4.0 * *ppq)), std::memory_order_relaxed);
            hostStepPosition.store (4.0 * *ppq, std::memory_order_relaxed);
        }
    }

    drainAuditionQueue (midi, n);
    commitMidi (midi);

    if (engine != nullptr && buffer.getNumChannels() > 0)
        engine->process (buffer.getArrayOfWritePointers(), std::min (buffer.getNumChannels(), 2), n);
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
