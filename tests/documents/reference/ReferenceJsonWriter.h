#pragma once

#include "documents/JsonValue.h"

#include <string>

/** JsonValue's pretty text as its writer wrote it before it appended texts
    that need no escape whole: every key and string escaped into a text of
    its own first. Test-only, the reference for the writer's text. */
namespace zem::tovens::reference
{

[[nodiscard]] std::string jsonValueText (const JsonValue& value);

} // namespace zem::tovens::reference
