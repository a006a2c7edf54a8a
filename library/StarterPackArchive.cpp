#include "library/StarterPackArchive.h"

#include "documents/FolderPaths.h"
#include "documents/RegularFiles.h"
#include "documents/SoundFiles.h"

#include <cstring>

namespace zem::tovens
{

namespace
{
constexpr int copyChunkBytes = 16384;

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}

PackUnzipResult failure (PackUnzipResult partial, const juce::String& why)
{
    partial.result = juce::Result::fail (why);
    return partial;
}

juce::String megabytes (juce::int64 bytes)
{
    return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";
}

/** Whether the entry's place, or a folder on the way to it from `root`, is a link. */
bool leadsThroughLink (const juce::File& root, const juce::String& entryName)
{
    auto at = root;
    for (const auto& part : juce::StringArray::fromTokens (entryName, "/", {}))
    {
        if (part.isEmpty())
            continue;
        at = childWithin (at, part);
        if (at == juce::File() || at.isSymbolicLink())
            return true;
    }
    return false;
}

/** Copies the entry's data, never past the announced size plus one byte (so
    a longer body shows as damage) nor past the archive's remaining budget. */
juce::Result copyEntry (juce::InputStream& in, juce::FileOutputStream& out, juce::int64 announced,
                        juce::int64& budget, const juce::String& name)
{
    juce::HeapBlock<char> buffer (copyChunkBytes);
    juce::int64 written = 0;
    while (! in.isExhausted())
    {
        const auto want = (int) juce::jmin ((juce::int64) copyChunkBytes, announced + 1 - written);
        if (want <= 0)
            break;
        const auto got = in.read (buffer, want);
        if (got <= 0)
            break;
        if (got > budget)
            return juce::Result::fail ("unpacking " + quoted (name) + " would exceed the size limit of the pack");
        budget -= got;
        written += got;
        if (written > announced)
            return juce::Result::fail (quoted (name) + " is damaged (more data than announced)");
        if (! out.write (buffer, (size_t) got))
            return juce::Result::fail ("cannot write " + out.getFile().getFullPathName());
    }
    if (written != announced)
        return juce::Result::fail (quoted (name) + " is damaged or truncated");
    out.flush();
    if (out.getStatus().failed())
        return juce::Result::fail ("cannot write " + out.getFile().getFullPathName());
    return juce::Result::ok();
}

/** A rename where the file system allows it, else a copy under a hidden
    private name renamed when whole, so a broken copy never sits under a name
    the user would trust. `to` must not exist: the caller has looked. */
bool moveItem (const juce::File& from, const juce::File& to, PackMoveResult& result);

/** True for a name the destination holds in any form (a dangling link too). */
bool isTaken (const juce::File& f)
{
    return f.exists() || f.isSymbolicLink();
}

void moveChildren (const juce::File& from, const juce::File& to, PackMoveResult& result)
{
    for (const auto& child : from.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                   juce::File::FollowSymlinks::no))
    {
        const auto target = childWithin (to, fileNameOf (child));
        if (target == juce::File())
            ++result.failed;
        else if (! isTaken (target))
            moveItem (child, target, result);
        else if (target.isDirectory() && ! target.isSymbolicLink() && child.isDirectory() && ! child.isSymbolicLink())
            moveChildren (child, target, result); // the user's folder gets what it lacks
        else
            ++result.kept;
    }
}

bool moveItem (const juce::File& from, const juce::File& to, PackMoveResult& result)
{
    if (std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
    {
        ++result.moved;
        return true;
    }
    if (from.isSymbolicLink())
    {
        ++result.failed;
        return false;
    }
    if (from.isDirectory())
    {
        if (! createFolders (to))
        {
            ++result.failed;
            return false;
        }
        ++result.moved;
        moveChildren (from, to, result);
        return true;
    }

    const auto partial = siblingOf (to, "." + fileNameOf (to) + ".partial");
    partial.deleteFile();
    if (! from.copyFileTo (partial)
        || isTaken (to) || std::rename (partial.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) != 0)
    {
        partial.deleteFile();
        ++result.failed;
        return false;
    }
    from.deleteFile();
    ++result.moved;
    return true;
}
} // namespace

bool isSafeEntryName (const juce::String& rawName)
{
    // Names come from the archive's bytes: malformed UTF-8 would mislead
    // every later string operation, and a very deep path exhausts the stack
    // of JUCE's recursive child-of test.
    const auto* raw = rawName.toRawUTF8();
    const auto rawBytes = std::strlen (raw);
    if (rawBytes == 0 || rawBytes > (size_t) maxEntryNameBytes
        || ! juce::CharPointer_UTF8::isValidString (raw, (int) rawBytes))
        return false;

    const auto name = rawName.replaceCharacter ('\\', '/');
    if (name.isEmpty() || name.startsWithChar ('/'))
        return false;
    // JUCE takes a name beginning with "~" for a home folder ("~/x" or "~user/x")
    // and a name it calls absolute for itself: neither is joined to the folder,
    // and the child-of test of an unknown "~user" never ends.
    if (name.startsWithChar ('~') || juce::File::isAbsolutePath (name))
        return false;
    // "C:..." is absolute (or drive-relative) on the program's home platform.
    if (name.length() >= 2 && name[1] == ':')
        return false;

    auto parts = juce::StringArray::fromTokens (name, "/", {});
    if (name.endsWithChar ('/'))
        parts.remove (parts.size() - 1); // a folder entry
    if (parts.isEmpty())
        return false;
    // A name of dots alone is never listed by a directory scan (so the
    // unpacked pack could not be checked or cleaned): refused like "..".
    for (const auto& part : parts)
        if (part.isEmpty() || part.containsOnly ("."))
            return false;
    return true;
}

PackUnzipResult unzipPack (const juce::File& archive, const juce::File& folder, const PackArchiveLimits& limits)
{
    PackUnzipResult out;
    juce::ZipFile zip (archive);
    const auto count = zip.getNumEntries();
    if (count == 0)
        return failure (out, "the archive holds no entries");
    out.opened = true;

    if (count > limits.maxEntries)
        return failure (out, "the archive holds " + juce::String (count) + " entries, more than the "
                                 + juce::String (limits.maxEntries) + " a pack may hold");

    // Announced sizes first: a bomb is refused before a byte is written.
    juce::int64 announcedTotal = 0;
    for (int i = 0; i < count; ++i)
        if (const auto* entry = zip.getEntry (i); entry != nullptr && ! entry->isSymbolicLink)
            announcedTotal += entry->uncompressedSize;
    if (announcedTotal > limits.maxTotalBytes)
        return failure (out, "the archive would unpack to " + megabytes (announcedTotal) + ", more than the "
                                 + megabytes (limits.maxTotalBytes) + " a pack may hold");

    if (! createFolders (folder))
        return failure (out, "cannot create " + folder.getFullPathName());
    if (folder.isSymbolicLink())
        return failure (out, folder.getFullPathName() + " is a link");

    auto budget = limits.maxTotalBytes;
    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto name = entry->filename.replaceCharacter ('\\', '/');
        if (! isSafeEntryName (name))
            return failure (out, "the entry " + quoted (name) + " lies outside the pack folder");

        const auto target = childWithin (folder, name);
        if (target == juce::File())
            return failure (out, "the entry " + quoted (name) + " lies outside the pack folder");
        if (entry->isSymbolicLink)
        {
            ++out.linksSkipped;
            continue;
        }
        if (leadsThroughLink (folder, name))
            return failure (out, "the entry " + quoted (name) + " leads through a link");

        if (name.endsWithChar ('/'))
        {
            if (! createFolders (target))
                return failure (out, "cannot create " + target.getFullPathName());
            continue;
        }
        if (target.isDirectory())
            return failure (out, "the entry " + quoted (name) + " clashes with a folder of the same name");
        if (const auto parent = parentFolderOf (target); ! createFolders (parent))
            return failure (out, "cannot create " + parent.getFullPathName());

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return failure (out, quoted (name) + " cannot be read");

        target.deleteFile();
        juce::FileOutputStream file (target);
        if (file.failedToOpen())
            return failure (out, "cannot write " + target.getFullPathName());
        if (const auto copied = copyEntry (*in, file, entry->uncompressedSize, budget, name); copied.failed())
            return failure (out, copied.getErrorMessage());
        ++out.filesWritten;
    }
    return out;
}

void cleanExtractedPack (const juce::File& folder)
{
    const auto macFolder = folder.getChildFile ("__MACOSX");
    if (macFolder.isDirectory())
        macFolder.deleteRecursively (false);
    for (const auto& shadow : folder.findChildFiles (juce::File::findFiles, true, "._*", juce::File::FollowSymlinks::no))
        shadow.deleteFile();
}

juce::File findPackRoot (const juce::File& folder)
{
    auto root = folder;
    for (;;)
    {
        const auto files = root.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        const auto folders = root.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no);
        if (! files.isEmpty() || folders.size() != 1)
            return root;
        root = folders.getFirst();
    }
}

bool isPackSound (const juce::File& file)
{
    // What the workspace scan lists: every sound file a reader of this build opens.
    return isReadableSoundFile (file);
}

int countPackSounds (const juce::File& root)
{
    int sounds = 0;
    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        if (isPackSound (file))
            ++sounds;
    return sounds;
}

PackMoveResult movePackContents (const juce::File& root, const juce::File& destination)
{
    PackMoveResult result;
    moveChildren (root, destination, result);
    return result;
}

bool isPartialCopyName (const juce::String& fileName)
{
    return fileName.startsWithChar ('.') && fileName.endsWith (".partial") && fileName.length() > 9;
}

std::vector<PackFile> packFilesOf (juce::ZipFile& zip)
{
    struct Item
    {
        juce::StringArray parts;
        bool folder = false;
        juce::int64 bytes = 0;
    };
    std::vector<Item> items;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr || entry->isSymbolicLink)
            continue;
        const auto name = entry->filename.replaceCharacter ('\\', '/');
        auto parts = juce::StringArray::fromTokens (name, "/", {});
        parts.removeEmptyStrings (false); // a name of blanks is a name on disk
        if (parts.isEmpty())
            continue;
        const bool folder = name.endsWithChar ('/');
        // The resource-fork folder goes once unpacked; a file of that name stays.
        if (parts[0] == "__MACOSX" && (folder || parts.size() > 1))
            continue;
        if (! folder && parts[parts.size() - 1].startsWith ("._"))
        {
            // Removed once unpacked, but the folders made for it stay.
            parts.remove (parts.size() - 1);
            if (! parts.isEmpty())
                items.push_back ({ parts, true, 0 });
            continue;
        }
        items.push_back ({ parts, folder, entry->uncompressedSize });
    }

    // Down the single folders, as findPackRoot goes on the unpacked files.
    int depth = 0;
    for (;; ++depth)
    {
        juce::StringArray folders;
        bool filesHere = false;
        for (const auto& item : items)
        {
            if (item.parts.size() <= depth)
                continue;
            if (! item.folder && item.parts.size() == depth + 1)
                filesHere = true;
            else
                folders.addIfNotAlreadyThere (item.parts[depth]);
        }
        if (filesHere || folders.size() != 1)
            break;
    }

    std::vector<PackFile> files;
    for (const auto& item : items)
        if (! item.folder && item.parts.size() > depth)
        {
            juce::StringArray below;
            for (int k = depth; k < item.parts.size(); ++k)
                below.add (item.parts[k]);
            files.push_back ({ below.joinIntoString ("/"), item.bytes });
        }
    return files;
}

juce::String firstMissingPackFile (const juce::File& root, const std::vector<PackFile>& files)
{
    for (const auto& f : files)
    {
        const auto at = childWithin (root, f.path);
        if (at == juce::File() || ! isRegularFile (at) || at.getSize() != f.bytes)
            return f.path;
    }
    return {};
}

} // namespace zem::tovens
