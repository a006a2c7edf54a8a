// bench-libs: zem::library
// The sample browser's scans and searches, which run on the message thread:
// a frame at 60 Hz lasts 16.7 ms. The tree holds 20,000 sound files in
// 20 packs x 10 kits x 100 files (zero-byte files: listing and searching
// read names only; the selected sound's decode fails at once).
#include "library/SampleLibrary.h"

#include "bench/JuceBenchMain.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{

struct Tree
{
    Tree()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zem_bench_library_tree");
        root.deleteRecursively();
        const char* kinds[] = { "Kick", "Snare", "Hat", "Tom", "Clap", "Perc", "Ride", "Crash" };
        for (int pack = 0; pack < 20; ++pack)
            for (int kit = 0; kit < 10; ++kit)
            {
                const auto folder = root.getChildFile ("Pack " + juce::String (pack)).getChildFile ("Kit " + juce::String (kit));
                folder.createDirectory();
                for (int i = 0; i < 100; ++i)
                    folder.getChildFile (juce::String (kinds[i % 8]) + " " + juce::String (i) + ".wav").create();
            }
        flat = root.getChildFile ("Pack 0").getChildFile ("Kit 0");
    }
    ~Tree() { root.deleteRecursively(); }

    juce::File root, flat;
};

Tree& tree()
{
    static Tree t;
    return t;
}

void typeSearch (zem::ui::SampleLibrary& library, const juce::String& text)
{
    library.getSearchBox().setText (text, false);
    library.getSearchBox().onTextChange();
}

/** Rescan of a kit folder of 100 sounds (list, subfolders, sort, selection). */
void BM_LibraryBrowser_RescanFolder (benchmark::State& state)
{
    auto& t = tree();
    zem::ui::SampleLibrary library;
    library.setSize (1100, 520);
    library.setLibraryFolder (t.root);
    library.openFolder (t.flat);
    for (auto _ : state)
    {
        library.rescan();
        benchmark::DoNotOptimize (library.getEntries().data());
    }
    state.counters["files"] = (double) library.getEntries().size();
}
BENCHMARK (BM_LibraryBrowser_RescanFolder)->Unit (benchmark::kMillisecond);

/** The first keystroke of a search at the library root: the walk of all
    20,000 files, the filter ("kick" matches 2,600), labels and sort. */
void BM_LibraryBrowser_SearchFirstWalk (benchmark::State& state)
{
    auto& t = tree();
    zem::ui::SampleLibrary library;
    library.setSize (1100, 520);
    typeSearch (library, "kick");
    for (auto _ : state)
    {
        library.setLibraryFolder (t.root); // drops the cache: the search walks again
        benchmark::DoNotOptimize (library.getEntries().data());
    }
    state.counters["cached"] = (double) library.getSearchCacheSize();
    state.counters["matches"] = (double) library.getEntries().size();
}
BENCHMARK (BM_LibraryBrowser_SearchFirstWalk)->Unit (benchmark::kMillisecond);

/** A later keystroke: the cached 20,000 names filtered, labelled and sorted. */
void BM_LibraryBrowser_SearchKeystroke (benchmark::State& state)
{
    auto& t = tree();
    zem::ui::SampleLibrary library;
    library.setSize (1100, 520);
    library.setLibraryFolder (t.root);
    typeSearch (library, "kick");
    bool longer = false;
    for (auto _ : state)
    {
        typeSearch (library, longer ? "kick 1" : "kick");
        longer = ! longer;
        benchmark::DoNotOptimize (library.getEntries().data());
    }
    state.counters["cached"] = (double) library.getSearchCacheSize();
}
BENCHMARK (BM_LibraryBrowser_SearchKeystroke)->Unit (benchmark::kMillisecond);

/** The same keystroke matching nearly everything ("a": Snare, Hat, Clap, Crash). */
void BM_LibraryBrowser_SearchKeystrokeWide (benchmark::State& state)
{
    auto& t = tree();
    zem::ui::SampleLibrary library;
    library.setSize (1100, 520);
    library.setLibraryFolder (t.root);
    typeSearch (library, "a");
    for (auto _ : state)
    {
        typeSearch (library, "a");
        benchmark::DoNotOptimize (library.getEntries().data());
    }
    state.counters["matches"] = (double) library.getEntries().size();
}
BENCHMARK (BM_LibraryBrowser_SearchKeystrokeWide)->Unit (benchmark::kMillisecond);

/** Selecting a sound: its waveform decoded (30 s of a 44.1 kHz 24-bit stereo
    file, the most a selection reads) and its header read again for the title. */
void BM_LibraryBrowser_ShowEntryThirtySeconds (benchmark::State& state)
{
    auto& t = tree();
    const auto folder = t.root.getChildFile ("Long");
    folder.createDirectory();
    for (const char* name : { "Long A.wav", "Long B.wav" })
    {
        const auto file = folder.getChildFile (name);
        if (file.existsAsFile())
            continue;
        const int frames = 44100 * 30;
        juce::AudioBuffer<float> buffer (2, frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (i * 0.01 + c));
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    zem::ui::SampleLibrary library;
    library.setSize (1100, 520);
    library.setAutoPlay (false);
    library.setLibraryFolder (t.root);
    library.openFolder (folder);
    int row = 0;
    for (auto _ : state)
    {
        row = 1 - row;
        library.getSoundList().selectRow (row); // a user's selection: decodes the new row
        benchmark::DoNotOptimize (library.getSelectedWave().get());
    }
}
BENCHMARK (BM_LibraryBrowser_ShowEntryThirtySeconds)->Unit (benchmark::kMillisecond);

} // namespace

ZEM_JUCE_BENCHMARK_MAIN();
