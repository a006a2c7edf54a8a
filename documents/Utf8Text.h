#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

/** Strictly valid UTF-8, as names and texts from outside must be before JUCE's
    text classes see them: JUCE decodes an overlong form or a stray
    continuation byte as some other character (C0 A2 and A2 alone both read as
    a double quote), so a file name or a JSON text of such bytes would mean
    something else to JUCE than to the bytes. Any thread. */
namespace zem::tovens
{

/** True for UTF-8 without overlong forms, surrogates or code points above U+10FFFF. */
[[nodiscard]] bool isUtf8Text (std::string_view bytes) noexcept;

/** The bytes as text for showing, each byte that is not part of valid UTF-8 as U+FFFD. */
[[nodiscard]] juce::String shownAsText (std::string_view bytes);

} // namespace zem::tovens
