#pragma once

#include "theme/Palette.h"

#include <array>
#include <string_view>

namespace zem::ui
{

/** Sorts tokens for display. */
enum class TokenGroup : int
{
    surface = 0, text, accent, control, status, data, musical, instrument, series, modulation
};

/** "Surface", "Text", ... for the ten groups; "Tokens" for any other value. */
const char* tokenGroupName (TokenGroup group) noexcept;

/** One row of the token table; the texts point at constant storage. */
struct DesignToken
{
    std::string_view id;
    std::string_view label;
    TokenGroup group;
};

constexpr int designTokenCount = 112;

/** The 112 tokens in their fixed order (built once, read-only). */
const std::array<DesignToken, designTokenCount>& designTokens();

/** The token's position in designTokens(), or -1 when the text is no token id
    (exact, case-sensitive). Constant time and allocation-free: paint code
    reaches every colour through it. */
int tokenIndex (std::string_view id) noexcept;

/** True when the text is exactly one of the 112 token ids. */
bool isKnownToken (std::string_view id) noexcept;

/** The token's built-in assignment; noAssignment for an id that has none. */
TokenAssignment defaultAssignmentFor (std::string_view id) noexcept;

/** The built-in assignment of the token at a table position (0..111). */
TokenAssignment defaultAssignmentAt (int index) noexcept;

} // namespace zem::ui
