#pragma once

#include "documents/FxChainSettings.h"
#include "documents/KitDocument.h"

#include <array>

/** The project document (*.zdrums): the rhythm document text under "model"
    followed by every kit property. It is also the undo history's state and
    the pad swap's working copy, so restoring a state goes through here.
    Message thread. */
namespace zem::tovens
{

[[nodiscard]] juce::var makeProjectJson (DocumentView& view);

/** The parts of the project last built that take the longest to build, for
    a caller that builds it again and again (the undo poll, four times a
    second): the "model" text, kept while the ring model's bytes are those of
    the last build, and the "fx" block, kept while the chain equals the last
    one. Neither depends on anything else. One per caller, on its caller's
    thread; the trees built with it share their "fx" block, so they are
    only read. */
class ProjectJsonCache
{
public:
    [[nodiscard]] const juce::String& modelTextOf (const RingModel& model);
    [[nodiscard]] const juce::var& fxOf (const FxChainSettings& settings);

private:
    std::array<unsigned char, sizeof (RingModel)> modelBytes {};
    juce::String modelText;
    bool modelFilled = false;
    FxChainSettings fxSettings;
    juce::var fx;
    bool fxFilled = false;
};

/** makeProjectJson with its "model" text and "fx" block from the cache. */
[[nodiscard]] juce::var makeProjectJson (DocumentView& view, ProjectJsonCache& cache);

/** Rhythm (when "model" is a string), then all four kit parts with the mixer
    and FX chain replaced, then the refreshes. Returns the skipped samples. */
juce::StringArray applyProject (DocumentView& view, const juce::var& project);

juce::Result saveProjectFile (DocumentView& view, const juce::File& file);
/** A file that cannot be read or holds no object changes nothing; the result says why. */
DocumentLoad loadProjectFile (DocumentView& view, const juce::File& file);

/** The text of an undo entry: the project object on one line. */
[[nodiscard]] juce::String projectStateText (DocumentView& view);

/** Applies an undo entry with the restoring flag set, publishes the model and
    reloads the Main Out cards. Text holding no object changes nothing. */
DocumentLoad restoreProjectState (DocumentView& view, const juce::String& stateText);

/** The project with pads a and b (0..15, different) exchanged: their pad
    objects, sends and pans, their bits in every routing mask and the centre
    pad when it names one of them. Other pairs give the project unchanged. */
[[nodiscard]] juce::var projectWithPadsSwapped (const juce::var& project, int a, int b);

/** Exchanges two pads of the view, applied like a restored state. */
DocumentLoad swapPads (DocumentView& view, int a, int b);

} // namespace zem::tovens
