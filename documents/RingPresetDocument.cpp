/*
 * Saves, loads and lists ring presets and finds the one that fits the current model. Loading
 * changes the model through applyRingsPresetTo, then updates the controls and publishes. Matching
 * uses the same function on a copy of the model, so both agree on what a preset means. The view
 * state holds the preset files and their parsed documents as two parallel lists, and a box id from
 * 6 is an index into both.
 */
#include "documents/RingPresetDocument.h"

#include "documents/DocumentFiles.h"
#include "documents/FolderPaths.h"
#include "documents/ViewServices.h"

#include <algorithm>
#include <string>

namespace zem::tovens
{
namespace
{
    // The order is part of the box: position + 1 is the entry's id. The count below has to follow
    // the list, and firstRingPresetFileId must stay one above it.
    constexpr const char* builtInConfigs[] { "all8", "all16", "doubles", "triple", "allprime" };
    constexpr int builtInCount = 5;
} // namespace

juce::var makeRingsPresetJson (DocumentView& view)
{
    const auto& model = view.ringModel();
    // The var takes over the reference-counted object at once, so there is nothing to delete; the
    // same holds for each ring below.
    auto* o = new juce::DynamicObject();
    const juce::var preset (o);
    const auto name = model.configName();

    o->setProperty ("config", juce::String::fromUTF8 (name.data(), static_cast<int> (name.size())));
    o->setProperty ("anchor", static_cast<int> (model.anchor));

    juce::Array<juce::var> rings;
    for (const auto& r : model.rings)
    {
        auto* ring = new juce::DynamicObject();
        ring->setProperty ("n", static_cast<int> (r.n));
        ring->setProperty ("k", static_cast<int> (r.k));
        ring->setProperty ("rotate", static_cast<int> (r.rotate));
        // This is the index into the multiplier choices, not the multiplier that a rhythm document
        // stores.
        ring->setProperty ("mult", static_cast<int> (r.multIndex));
        rings.add (juce::var (ring));
    }
    o->setProperty ("rings", rings);
    return preset;
}

void applyRingsPreset (DocumentView& view, const juce::var& preset)
{
    applyRingsPresetTo (view.ringModel(), preset);
    refreshRingControls (view);
    view.publishRingModel();
    view.updateStatusLine();
}

void applyRingsPresetTo (RingModel& model, const juce::var& preset)
{
    if (const auto* rings = preset["rings"].getArray())
    {
        // A shorter list changes only the first rings, and entries beyond ringCount are ignored.
        for (int i = 0; i < std::min (RingModel::ringCount, rings->size()); ++i)
        {
            const auto& e = rings->getReference (i);
            auto& r = model.rings[static_cast<std::size_t> (i)];

            // Steps come first because the other three limits depend on them. With n = 8, a k of
            // 12 becomes 7 and a rotate of 8 becomes 7.
            r.n = std::clamp (intProperty (e, "n", r.n), RingSettings::minSteps, RingSettings::maxSteps);
            r.k = std::clamp (intProperty (e, "k", r.k), 1, r.n - 1);
            r.rotate = std::clamp (intProperty (e, "rotate", r.rotate), 0, r.n - 1);
            const auto choices = static_cast<int> (rings::multiplierChoices (r.n).size());
            r.multIndex = std::clamp (intProperty (e, "mult", r.multIndex), 0, choices - 1);
        }
    }

    model.anchor = intProperty (preset, "anchor", model.anchor);

    if (hasProperty (preset, "config"))
        model.setConfigName (preset["config"].toString().toStdString());
}

int matchingRingsPresetId (const RingModel& model, const std::vector<juce::var>& presetDocuments)
{
    // The model with the preset applied: equal when applying it would change nothing.
    const auto sameRings = [&model] (const RingModel& other) {
        // The centre rate tells apart built-in configurations with equal rings. applyRingsPresetTo
        // does not write it, so for preset files this part compares equal.
        if (other.anchor != model.anchor || other.centre.rate != model.centre.rate)
            return false;
        for (size_t i = 0; i < model.rings.size(); ++i)
        {
            const auto& a = model.rings[i];
            const auto& b = other.rings[i];
            if (a.n != b.n || a.k != b.k || a.rotate != b.rotate || a.multIndex != b.multIndex)
                return false;
        }
        return true;
    };

    for (int i = 0; i < builtInCount; ++i)
    {
        // Works on a copy, so that trying out a preset leaves the live model alone.
        auto applied = model;
        applied.applyPreset (rings::presetByName (builtInConfigs[i]));
        if (sameRings (applied))
            return i + 1;
    }
    for (size_t i = 0; i < presetDocuments.size(); ++i)
    {
        // A document without rings would leave the ring shapes of the copy unchanged and could
        // then match any model, so it is passed over.
        if (presetDocuments[i]["rings"].getArray() == nullptr)
            continue;
        auto applied = model;
        applyRingsPresetTo (applied, presetDocuments[i]);
        if (sameRings (applied))
            return firstRingPresetFileId + static_cast<int> (i);
    }
    return 0;
}

juce::Result saveRingsPresetFile (DocumentView& view, const juce::File& file)
{
    const auto written = writeJsonFile (file, makeRingsPresetJson (view), JsonLayout::singleLine);

    // Listed again only after a successful write; this also selects the entry that fits the model.
    if (written.wasOk())
        refreshRingsPresetFiles (view);
    view.updateStatusLine();
    return written;
}

juce::Result loadRingsPresetFile (DocumentView& view, const juce::File& file)
{
    const auto read = readJsonObjectFile (file, "ring preset");

    // Returns before the model is touched, so a failed read keeps the current rings.
    if (! read.isObject())
        return juce::Result::fail ("Ring preset not loaded: " + read.error);

    applyRingsPreset (view, read.value);
    return juce::Result::ok();
}

void refreshRingsPresetFiles (DocumentView& view)
{
    auto& state = view.state();
    state.ringPresetFiles = listWorkspaceFiles (state.workspaceFolder, "*.zrings");
    state.ringPresetDocuments.clear();

    juce::StringArray names;
    for (const auto& f : state.ringPresetFiles)
    {
        names.add (fileStemOf (f));
        const auto read = readJsonObjectFile (f, "ring preset");
        // An unreadable file still gets an empty entry. Dropping it would shift the later
        // documents against ringPresetFiles, and a match would select the wrong file.
        state.ringPresetDocuments.push_back (read.isObject() ? read.value : juce::var());
    }

    view.refreshRingsPresetBox (names, matchingRingsPresetId (view.ringModel(), state.ringPresetDocuments));
}

juce::Result chooseRingsPresetEntry (DocumentView& view, int id)
{
    if (id >= 1 && id <= builtInCount)
    {
        view.ringModel().applyPreset (rings::presetByName (builtInConfigs[id - 1]));
        refreshRingControls (view);
        view.publishRingModel();
        return juce::Result::ok();
    }

    const auto& files = view.state().ringPresetFiles;
    // With three files the valid ids are 6 to 8. The file is read again here, so a change made
    // since the listing is picked up.
    if (id >= firstRingPresetFileId && id - firstRingPresetFileId < files.size())
        return loadRingsPresetFile (view, files[id - firstRingPresetFileId]);

    return juce::Result::ok();
}

} // namespace zem::tovens
