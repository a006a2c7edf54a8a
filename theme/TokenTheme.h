#pragma once

#include "theme/Palette.h"

#include <map>
#include <string>

namespace zem::ui
{

/** Token id -> assignment, in byte order of the ids; looked up by string_view. */
using AssignmentMap = std::map<std::string, TokenAssignment, std::less<>>;

/** One theme: identity texts, a 16-slot palette, the tokens it binds to the
    palette (a token may be missing) and the problems found while it was read
    or edited. A new theme has empty texts, empty transparent slots, no
    assignments and no warnings. */
struct TokenTheme
{
    juce::String id, name, description, inspiration;
    /** The built-in theme this one was copied from, empty when unknown: a
        damaged slot of the theme's file is read as that theme's slot. */
    juce::String baseId;
    Palette palette {};
    AssignmentMap assignments;
    juce::StringArray warnings;
};

} // namespace zem::ui
