#pragma once

// main() for the benchmarks that use JUCE's GUI classes. JUCE starts before
// the first benchmark and shuts down when main returns, before the program's
// static objects are destroyed: a JUCE initialiser held in a function-local
// static would shut JUCE down after singletons it had already lost track of
// and crash the program on its way out.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#define ZEM_JUCE_BENCHMARK_MAIN()                                        \
    int main (int argc, char** argv)                                      \
    {                                                                     \
        const juce::ScopedJuceInitialiser_GUI juceForTheRun;              \
        ::benchmark::Initialize (&argc, argv);                            \
        if (::benchmark::ReportUnrecognizedArguments (argc, argv))        \
            return 1;                                                     \
        ::benchmark::RunSpecifiedBenchmarks();                            \
        ::benchmark::Shutdown();                                          \
        return 0;                                                         \
    }                                                                     \
    int main (int, char**)
