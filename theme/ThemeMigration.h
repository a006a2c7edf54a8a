#pragma once

#include "theme/LegacyColourSet.h"
#include "theme/TokenDerivation.h"
#include "theme/TokenTheme.h"

namespace zem::ui
{

/** Turns one theme element of a version 2 to 5 document into a TokenTheme:
    the element is read into the older model (named colours, or colour
    families and token overrides), then given a palette and assignments.
    Never rejects; what it cannot use it reports in the theme's warnings. The
    caller sets the theme's four texts. */
TokenTheme migrateLegacyTheme (const juce::var& element, int version, const juce::String& id,
                               const juce::String& name);

/** The older-model reading of an element (its families, overrides and
    warnings), before a palette is derived from it. */
LegacyTheme readLegacyTheme (const juce::var& element, int version, const juce::String& id, const juce::String& name);

/** Families 0..9 anchored on the named colours that traditionally carried
    them; families 10..15 keep their default ramps. */
FamilyRamps familiesFromLegacyColours (const LegacyColourSet& colours);

} // namespace zem::ui
