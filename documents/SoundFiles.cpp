/*
 * Decides by name alone whether a file counts as a sound; no file is opened. The tests build on
 * each other: extension, then no "._" prefix, then an extension that the registered audio formats
 * read. Both extension lists are function statics, built once on first use.
 */
#include "documents/SoundFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zem::tovens
{
namespace
{
    // Taken after the last dot: "Kick.01.WAV" gives "wav", and a name without a dot gives an empty
    // text.
    juce::String extensionOf (const juce::File& file)
    {
        const auto name = file.getFileName();
        const int dot = name.lastIndexOfChar ('.');
        return dot < 0 ? juce::String() : name.substring (dot + 1).toLowerCase();
    }
} // namespace

const juce::StringArray& soundFileExtensions()
{
    static const juce::StringArray extensions { "wav", "aif", "aiff", "flac", "ogg", "mp3" };
    return extensions;
}

bool hasSoundFileExtension (const juce::File& file)
{
    const auto extension = extensionOf (file);
    return extension.isNotEmpty() && soundFileExtensions().contains (extension);
}

bool isSoundFile (const juce::File& file)
{
    return hasSoundFileExtension (file) && ! file.getFileName().startsWith ("._");
}

const juce::StringArray& readableSoundExtensions()
{
    // Asked of the formats themselves, so a build that registers MP3 (or
    // drops FLAC) lists exactly what it can open.
    static const juce::StringArray readable = []
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::StringArray opened;
        // JUCE's formats list their extensions with a leading dot, so it is trimmed to match
        // soundFileExtensions.
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
            for (const auto& e : formats.getKnownFormat (i)->getFileExtensions())
                opened.add (e.trimCharactersAtStart (".").toLowerCase());

        juce::StringArray both;
        // Walking the program's own list keeps its order and drops formats it does not offer.
        for (const auto& e : soundFileExtensions())
            if (opened.contains (e))
                both.add (e);
        return both;
    }();
    return readable;
}

bool isReadableSoundFile (const juce::File& file)
{
    return isSoundFile (file) && readableSoundExtensions().contains (extensionOf (file));
}

} // namespace zem::tovens
