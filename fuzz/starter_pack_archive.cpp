// fuzz-libs: zem::library
// Unpacks arbitrary bytes as a downloaded pack archive. Whatever the bytes,
// nothing is written beside the extraction folder, no link appears inside it,
// and no more than the size cap lands on disk. The archive's list of the
// pack's files (what an installation checks the unpacked pack against) names
// only places inside the pack, and every one of them is there after an
// unpack that succeeded, unless the archive names a file twice.
#include "documents/FolderPaths.h"
#include "library/StarterPackArchive.h"

#include <cstdint>
#include <cstdlib>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                          .getChildFile ("zem_fuzz_pack_" + juce::String ((int) getpid()));
    const auto archive = sandbox.getChildFile ("pack.zip");
    const auto folder = sandbox.getChildFile ("extract");
    sandbox.deleteRecursively (false);
    sandbox.createDirectory();
    if (! archive.replaceWithData (data, size))
        return 0;

    zem::tovens::PackArchiveLimits limits;
    limits.maxEntries = 64;
    limits.maxTotalBytes = 1 << 20;
    const auto result = zem::tovens::unzipPack (archive, folder, limits);
    if (! result.opened && result.result.wasOk())
        std::abort();

    for (const auto& item : sandbox.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                    juce::File::FollowSymlinks::no))
        if (item != archive && item != folder)
            std::abort();
    juce::int64 written = 0;
    for (const auto& item : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                   juce::File::FollowSymlinks::no))
    {
        if (item.isSymbolicLink())
            std::abort();
        if (item.existsAsFile())
            written += item.getSize();
    }
    if (written > limits.maxTotalBytes)
        std::abort();

    if (result.opened && result.result.wasOk())
    {
        juce::ZipFile zip (archive);
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (const auto* entry = zip.getEntry (i); entry != nullptr && ! entry->isSymbolicLink)
                names.add (entry->filename.replaceCharacter ('\\', '/'));
        const bool eachNamedOnce = [&names] { auto unique = names; unique.removeDuplicates (false); return unique.size() == names.size(); }();
        zem::tovens::cleanExtractedPack (folder);
        const auto root = zem::tovens::findPackRoot (folder);
        const auto files = zem::tovens::packFilesOf (zip);
        for (const auto& f : files)
            if (! zem::tovens::isInsideFolder (zem::tovens::childWithin (root, f.path), root))
                std::abort();
        if (eachNamedOnce && zem::tovens::firstMissingPackFile (root, files).isNotEmpty())
            std::abort();
    }
    return 0;
}
