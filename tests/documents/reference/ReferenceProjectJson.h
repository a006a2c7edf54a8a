#pragma once

#include "documents/DocumentView.h"

#include <juce_core/juce_core.h>

/** The project and kit trees as their writers built them before the property
    names were made once and the FX block was converted without its text:
    every name from its text, the FX block written and parsed back; and the
    comparison of two trees before it compared their kinds first. Test-only,
    the reference the faster forms must match value for value. */
namespace zem::tovens::reference
{

[[nodiscard]] juce::var makeKitJson (DocumentView& view);
[[nodiscard]] juce::var kitPadsJson (DocumentView& view);
[[nodiscard]] juce::var makeProjectJson (DocumentView& view);
[[nodiscard]] bool sameJson (const juce::var& a, const juce::var& b);

} // namespace zem::tovens::reference
