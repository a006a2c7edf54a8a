// JsonValue's writer against its former form (ReferenceJsonWriter): the same
// text, byte for byte, for the documents it writes and for every byte a
// text may hold.
#include "tests/documents/reference/ReferenceJsonWriter.h"

#include "documents/FxChainSettings.h"
#include "documents/RhythmDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zem::tovens
{
namespace
{

TEST (JsonWriterEquivalence, DocumentsWriteAsBefore)
{
    std::vector<JsonValue> documents;
    RingModel model;
    documents.push_back (writeRhythm (model));
    // One model is used throughout, so each preset is applied over the one before it.
    for (const auto& preset : rings::builtInPresets())
    {
        model.applyPreset (preset);
        documents.push_back (writeRhythm (model));
    }
    // A quote, a backslash and a tab, which JSON must escape, and a two-byte UTF-8 letter.
    model.setConfigName ("a\"b\\c\td\xc3\xa9");
    auto setup = model.stutterSetup();
    setup.stutterLatch = true;
    model.setStutterSetup (setup);
    documents.push_back (writeRhythm (model));
    documents.push_back (writeFxChain (FxChainSettings()));

    for (const auto& document : documents)
        EXPECT_EQ (document.toText(), reference::jsonValueText (document));
}

TEST (JsonWriterEquivalence, EveryByteOfATextOrKeyWritesAsBefore)
{
    JsonValue::Members members;
    JsonValue::Items items;
    for (int b = 0; b < 256; ++b)
    {
        // The count-and-character constructor, which also keeps a zero byte.
        const std::string one (1, static_cast<char> (b));
        // Bytes from 128 up are no valid UTF-8 on their own, yet both writers must treat them
        // alike, inside a key, inside a text and alone.
        members["k" + one] = JsonValue ("v" + one + "w");
        items.emplace_back (one);
    }
    members[""] = JsonValue ("");
    // A three-byte and a four-byte UTF-8 character, whole this time.
    members["plain"] = JsonValue ("no escape at all, but \xe2\x82\xac and \xf0\x9f\xa5\x81");
    members["nested"] = JsonValue (JsonValue::Items { JsonValue (JsonValue::Members {}), JsonValue (JsonValue::Items {}),
                                                      JsonValue (JsonValue::Members { { "a\nb", JsonValue (std::string ("\0x", 2)) } }) });
    // Moved in after the loop has filled it; items must not be read again after this.
    members["items"] = JsonValue (std::move (items));
    const JsonValue value (std::move (members));
    EXPECT_EQ (value.toText(), reference::jsonValueText (value));
}

} // namespace
} // namespace zem::tovens
