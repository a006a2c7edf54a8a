#include "theme/studio/ThemeStorage.h"

#include "documents/DocumentFile.h"
#include "documents/FolderPaths.h"

#include "theme/BuiltInThemes.h"
#include "theme/ThemeDocument.h"
#include "theme/studio/ThemeCatalog.h"
#include "ui/Fonts.h"

namespace zem::ui
{
namespace
{

const juce::String appFontKey ("app_font");

juce::File userDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

enum class SettingsRead
{
    missing,
    failed, // exists, but could not be read: never overwrite it
    read
};

struct SettingsFileContents
{
    SettingsRead outcome = SettingsRead::missing;
    juce::var value; // void when the text is not JSON
};

SettingsFileContents readSettingsFile (const juce::File& file)
{
    if (! file.exists())
        return {};
    // A pipe or a device in the file's place is never waited on, nor overwritten.
    std::string bytes;
    if (! zem::tovens::readFileText (file.getFullPathName().toStdString(), bytes).ok)
        return { SettingsRead::failed, {} };
    return { SettingsRead::read, parseThemeJsonBytes (bytes.data(), bytes.size()) };
}

bool writeSettingsFile (const juce::File& file, const juce::var& object)
{
    // JUCE's multi-line writer ends lines with LF or CR LF depending on the
    // build: normalise so every line ends in exactly one CR LF.
    const auto text = juce::JSON::toString (object, false, 15).replace ("\r\n", "\n").replace ("\n", "\r\n");
    if (! zem::tovens::createFolders (zem::tovens::parentFolderOf (file)))
        return false;
    return zem::tovens::writeFileReplacing (file.getFullPathName().toStdString(),
                                            { text.toRawUTF8(), text.getNumBytesAsUTF8() }).ok;
}

} // namespace

juce::File defaultUserThemesFile()
{
    return userDataFolder().getChildFile ("ZEM_Tovens").getChildFile ("themes.json");
}

juce::File uiSettingsFile()
{
    return userDataFolder().getChildFile ("ZEM").getChildFile ("Tovens").getChildFile ("ui.json");
}

std::optional<juce::String> appFontSetting (const juce::String& key)
{
    if (key != appFontKey)
        return std::nullopt;
    const auto contents = readSettingsFile (uiSettingsFile());
    const auto* object = contents.value.getDynamicObject();
    if (object == nullptr)
        return std::nullopt;
    const auto text = object->getProperty (appFontKey).toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void setAppFontSetting (const juce::String& key, const juce::String& value)
{
    if (key != appFontKey)
        return;
    const auto file = uiSettingsFile();
    auto contents = readSettingsFile (file);
    if (contents.outcome == SettingsRead::failed)
        return; // writing now would throw away whatever else the file holds

    juce::var root = contents.value.getDynamicObject() != nullptr ? contents.value : juce::var (new juce::DynamicObject());
    root.getDynamicObject()->setProperty (appFontKey, value);
    writeSettingsFile (file, root); // a failure leaves the name in memory as set
}

void installThemeStorage()
{
    registerEmbeddedFonts (builtInFonts());
    const auto catalogue = builtInThemesText();
    loadBundledThemes (catalogue.data(), catalogue.size());
    setUserThemesFile (defaultUserThemesFile());
    rebuildThemeCatalog();
    setThemeSettingsHooks ({ appFontSetting, setAppFontSetting });
    if (const auto font = appFontSetting (appFontKey))
        storeAppFontName (*font); // not setAppFontName: that would rewrite ui.json
}

} // namespace zem::ui
