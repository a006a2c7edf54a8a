// fuzz-libs: zem::documents
// Parses arbitrary bytes as JSON. A parse may only fail with the parser's own
// error ("... at offset N"); a value that parses writes text that parses again,
// and from the second write on the text is stable. The same bytes also go
// through the text extraction and the FX-chain reader, whose numbers must stay
// inside their ranges.
#include "documents/FxChainSettings.h"
#include "documents/JsonValue.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

using zem::tovens::JsonValue;

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

bool isParseError (const std::runtime_error& e)
{
    return std::string (e.what()).find (" at offset ") != std::string::npos;
}

void checkChain (const zem::tovens::FxChainSettings& s)
{
    check (s.filterType >= 0 && s.filterType <= 2 && s.filterStyle >= 0 && s.filterStyle <= 3);
    check (s.filterCutoffHz >= 20.0f && s.filterCutoffHz <= 20000.0f);
    check (s.distortionStyle >= 0 && s.distortionStyle <= 4 && s.saturationMode >= 0 && s.saturationMode <= 2);
    check (s.lowSplitHz >= 60.0f && s.lowSplitHz <= 7500.0f);
    check (s.highSplitHz >= 1.6f * s.lowSplitHz && s.highSplitHz <= 12000.0f);
    for (int i = 0; i < 3; ++i)
        check (std::isfinite (s.bandThresholdDb[i]) && std::isfinite (s.bandRatio[i]) && std::isfinite (s.bandGainDb[i]));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);
    const std::string extracted = zem::tovens::extractJsonText (text);
    check (extracted.size() <= text.size());

    JsonValue value;
    try
    {
        value = JsonValue::parse (text);
    }
    catch (const std::runtime_error& e)
    {
        check (isParseError (e));
        return 0;
    }

    const std::string first = value.toText();
    const std::string second = JsonValue::parse (first).toText();
    const std::string third = JsonValue::parse (second).toText();
    check (second == third);

    zem::tovens::FxChainSettings chain;
    if (chain.readFxChain (value))
        checkChain (chain);
    return 0;
}
