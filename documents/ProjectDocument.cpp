/*
 * Turns the whole project of a view into one JSON tree and applies such a tree back, and uses that
 * round trip for project files, undo entries and the pad swap alike. Building writes the rhythm
 * text first and then the kit properties. Applying goes in the order rhythm, routing, pads, mixer,
 * effects, and refreshes the controls last. Undo restores and pad swaps share one helper that
 * holds the view's restoring flag while the tree is applied. The cached build gives the same tree
 * but takes the two costly parts from a ProjectJsonCache.
 */
#include "documents/ProjectDocument.h"

#include "documents/DocumentFiles.h"
#include "documents/RhythmDocument.h"
#include "documents/ViewServices.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace zem::tovens
{
namespace
{
    constexpr int padCount = DocumentViewState::padCount;

    /** A deep copy, so editing it never reaches the arrays of the original. */
    juce::var copyOf (const juce::var& v) { return v.clone(); }

    void swapElements (juce::var& object, const juce::Identifier& key, int a, int b)
    {
        // A missing key or a list too short for either index is left as it is. Negative indices
        // are not tested here, since projectWithPadsSwapped turns them away first.
        if (auto* list = object[key].getArray(); list != nullptr && a < list->size() && b < list->size())
            list->swap (a, b);
    }

    // Exchanges bits a and b in every mask of the list. With a = 0 and b = 2, mask 1 gives bitA 1
    // and bitB 0; both places are cleared, then bitA goes to place 2, so 4 is stored.
    void swapMaskBits (juce::var& object, const juce::Identifier& key, int a, int b)
    {
        auto* list = object[key].getArray();
        if (list == nullptr)
            return;

        for (auto& element : *list)
        {
            const auto mask = static_cast<std::uint32_t> (varToInt (element));
            const auto bitA = (mask >> a) & 1u, bitB = (mask >> b) & 1u;
            auto swapped = mask & ~((1u << a) | (1u << b));
            swapped |= (bitA << b) | (bitB << a);
            element = static_cast<int> (swapped);
        }
    }

    juce::var projectJson (DocumentView& view, const juce::String& modelText, const juce::var& fx)
    {
        // Made once, on first use (after JUCE's string pool): the undo poll
        // builds the project four times a second.
        static const juce::Identifier modelKey ("model");
        // The var below takes a counted reference to the object, so the raw pointer stays valid
        // for as long as project lives.
        auto* o = new juce::DynamicObject();
        const juce::var project (o);
        o->getProperties().set (modelKey, modelText);
        addKitProperties (*o, view, fx);
        return project;
    }

    juce::String rhythmText (const RingModel& model)
    {
        const auto rhythm = rhythmToText (model);
        return juce::String::fromUTF8 (rhythm.data(), static_cast<int> (rhythm.size()));
    }
} // namespace

juce::var makeProjectJson (DocumentView& view)
{
    return projectJson (view, rhythmText (view.ringModel()), fxChainJson (captureFxChain (view)));
}

const juce::String& ProjectJsonCache::modelTextOf (const RingModel& model)
{
    // Bytes, not operator==: equal bytes are the same values whatever the
    // fields (a model that differs in padding alone is only written again).
    static_assert (std::is_trivially_copyable_v<RingModel>);
    // The flag is tested first: the byte array starts as zeros, and a model of nothing but zero
    // bytes would otherwise match and get the empty text.
    if (! modelFilled || std::memcmp (modelBytes.data(), &model, sizeof (RingModel)) != 0)
    {
        modelText = rhythmText (model);
        std::memcpy (modelBytes.data(), &model, sizeof (RingModel));
        modelFilled = true;
    }
    // This refers to the member, so a later call with a changed model also changes what an earlier
    // caller still holds by reference.
    return modelText;
}

const juce::var& ProjectJsonCache::fxOf (const FxChainSettings& settings)
{
    // Equal chains write the same block: their numbers differ at most in the
    // sign of a zero, and either zero is written as 0.
    if (! fxFilled || ! (settings == fxSettings))
    {
        fx = fxChainJson (settings);
        fxSettings = settings;
        fxFilled = true;
    }
    return fx;
}

juce::var makeProjectJson (DocumentView& view, ProjectJsonCache& cache)
{
    // The chain is captured anew on every call; the cache only saves turning it into JSON.
    return projectJson (view, cache.modelTextOf (view.ringModel()), cache.fxOf (captureFxChain (view)));
}

juce::StringArray applyProject (DocumentView& view, const juce::var& project)
{
    // The reader's result is dropped, so the kit parts below are applied whatever it reports.
    if (const auto& model = project["model"]; model.isString())
        (void) rhythmFromText (view.ringModel(), model.toString().toStdString());

    applyKitRouting (view, project);
    auto skipped = applyKitPads (view, project, true);
    applyKitMixer (view, project);
    applyKitFx (view, project);

    refreshRingControls (view);
    view.refreshMixer();
    view.refreshSelectedPad();
    view.updateStatusLine();
    return skipped;
}

juce::Result saveProjectFile (DocumentView& view, const juce::File& file)
{
    // The status line is refreshed whether or not the write succeeded; the caller learns which
    // from the result.
    const auto written = writeJsonFile (file, makeProjectJson (view), JsonLayout::singleLine);
    view.updateStatusLine();
    return written;
}

DocumentLoad loadProjectFile (DocumentView& view, const juce::File& file)
{
    const auto read = readJsonObjectFile (file, "project");

    if (! read.isObject())
        return DocumentLoad::failure ("Project not loaded: " + read.error);

    // Skipped samples do not make the load a failure: it succeeds and carries their list.
    return { true, {}, applyProject (view, read.value) };
}

juce::String projectStateText (DocumentView& view)
{
    return jsonText (makeProjectJson (view), JsonLayout::singleLine);
}

namespace
{
    DocumentLoad applyAsRestoredState (DocumentView& view, const juce::var& project)
    {
        auto& state = view.state();
        // The earlier value is kept and put back, so a call made while a restore is already
        // running does not clear the flag for the outer one. The flag stays set through the
        // publish and the card refresh.
        const bool wasRestoring = std::exchange (state.restoring, true);
        DocumentLoad outcome { true, {}, applyProject (view, project) };
        view.publishRingModel();
        view.refreshMasterCards();
        state.restoring = wasRestoring;
        return outcome;
    }
} // namespace

DocumentLoad restoreProjectState (DocumentView& view, const juce::String& stateText)
{
    const auto read = parseJsonDocument (stateText);

    if (! read.isObject())
        return DocumentLoad::failure ("State not restored: " + (read.error.isNotEmpty() ? read.error : juce::String ("no object")));

    return applyAsRestoredState (view, read.value);
}

juce::var projectWithPadsSwapped (const juce::var& project, int a, int b)
{
    auto swapped = copyOf (project);

    if (a == b || a < 0 || b < 0 || a >= padCount || b >= padCount || ! isJsonObject (swapped))
        return swapped;

    swapElements (swapped, "pads", a, b);
    swapElements (swapped, "sends", a, b);
    swapElements (swapped, "pans", a, b);
    swapMaskBits (swapped, "ringPadMasks", a, b);
    swapMaskBits (swapped, "ringPadInverts", a, b);

    // The centre pad is stored counting from 1, while a and b count from 0. With a = 3 and b = 7,
    // a stored 4 becomes 8 and an 8 becomes 4; other values stay.
    if (hasProperty (swapped, "centrePad"))
    {
        const auto centre = varToInt (swapped["centrePad"]);
        if (centre == a + 1)
            swapped.getDynamicObject()->setProperty ("centrePad", b + 1);
        else if (centre == b + 1)
            swapped.getDynamicObject()->setProperty ("centrePad", a + 1);
    }
    return swapped;
}

DocumentLoad swapPads (DocumentView& view, int a, int b)
{
    // Checked before building, because projectWithPadsSwapped returns the project unchanged for
    // such a pair and applying that would look like a successful swap.
    if (a == b || a < 0 || b < 0 || a >= padCount || b >= padCount)
        return DocumentLoad::failure ("Pads not swapped: pads must be two different pads 1 to 16");

    return applyAsRestoredState (view, projectWithPadsSwapped (makeProjectJson (view), a, b));
}

} // namespace zem::tovens
