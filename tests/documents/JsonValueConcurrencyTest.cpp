#include "documents/FxChainSettings.h"
#include "documents/JsonValue.h"
#include "documents/RhythmDocument.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

using namespace zem::tovens;

// The plug-in's state is written and restored on whatever thread the host
// picks while the view reads documents on the message thread. The threads
// start together so that the first use of the shared null value, the shared
// empty list and the parser's locale happens concurrently.
TEST (JsonValueThreads, DocumentsReadAndWriteOnSeveralThreadsAtOnce)
{
    constexpr int threadCount = 4;
    constexpr int rounds = 200;
    std::array<std::string, threadCount> texts;
    std::array<bool, threadCount> same {};
    std::array<bool, threadCount> ok {};

    {
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
        {
            threads.emplace_back ([t, &texts, &same, &ok] {
                RingModel model;
                model.bpm = 90.0 + t;
                model.rings[static_cast<size_t> (t)].multIndex = 2;
                const std::string text = rhythmToText (model);
                bool allSame = true, allOk = true;
                for (int i = 0; i < rounds; ++i)
                {
                    RingModel back;
                    const auto result = rhythmFromText (back, text);
                    allOk = allOk && result.ok && back == model;
                    allSame = allSame && rhythmToText (back) == text;
                    // Lookups that miss return the shared values.
                    const auto v = JsonValue::parse ("[1, {\"a\": []}]");
                    allOk = allOk && v.get ("x").isNull() && v.items()[0].items().empty();
                    FxChainSettings chain;
                    allOk = allOk && chain.readFxChain (writeFxChain (chain)) && chain == FxChainSettings();
                }
                texts[static_cast<size_t> (t)] = text;
                same[static_cast<size_t> (t)] = allSame;
                ok[static_cast<size_t> (t)] = allOk;
            });
        }
        for (auto& th : threads)
            th.join();
    }

    for (int t = 0; t < threadCount; ++t)
    {
        EXPECT_TRUE (ok[static_cast<size_t> (t)]) << t;
        EXPECT_TRUE (same[static_cast<size_t> (t)]) << t;
        EXPECT_NE (texts[static_cast<size_t> (t)].find ("\"bpm\": " + std::to_string (90 + t)), std::string::npos);
    }
}
