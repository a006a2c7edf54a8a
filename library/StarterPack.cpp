#include "library/StarterPack.h"

#include "resources/starterpack/EmbeddedStarterPack.h"

#include <cerrno>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

#ifndef ZEM_SAMPLE_PACK_URL
 #define ZEM_SAMPLE_PACK_URL ""
#endif

namespace zem::tovens
{

namespace
{
juce::String environmentValue (const char* name)
{
    return juce::SystemStats::getEnvironmentVariable (name, {});
}

PackInstallResult failedWith (PackInstallStatus status, juce::String text, juce::MessageBoxIconType icon,
                              const PackInstallServices& services)
{
    PackInstallResult result;
    result.status = status;
    result.notice.text = std::move (text);
    result.notice.icon = icon;
    if (services.showNotice != nullptr)
        services.showNotice (result.notice);
    return result;
}

/** Removes the installation's private folder on every way out. */
struct ScopedPackFolder
{
    juce::File folder;
    ~ScopedPackFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively (false);
    }
};

bool writeEmbeddedArchive (std::span<const unsigned char> bytes, const juce::File& archive)
{
    juce::FileOutputStream out (archive);
    if (out.failedToOpen())
        return false;
    out.write (bytes.data(), bytes.size());
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

juce::File userMusicFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

juce::File starterPackParentFolder()
{
    return userMusicFolder().getChildFile ("ZEM");
}

juce::File defaultPackFolderFor (const juce::String& packDirSetting, const juce::File& musicFolder)
{
    if (packDirSetting.trim().isNotEmpty())
        return juce::File::isAbsolutePath (packDirSetting)
                   ? juce::File (packDirSetting)
                   : juce::File::getCurrentWorkingDirectory().getChildFile (packDirSetting);

    const auto zem = musicFolder.getChildFile ("ZEM");
    for (const auto& candidate : { zem.getChildFile (starterPackFolderName), zem.getChildFile ("ZEM Sample Pack 1"),
                                   musicFolder.getChildFile ("ZEM Drum Packs") })
        if (candidate.isDirectory())
            return candidate;
    return zem.getChildFile (starterPackFolderName);
}

juce::File defaultPackFolder()
{
    return defaultPackFolderFor (environmentValue ("TOVENS_PACK_DIR"), userMusicFolder());
}

juce::String builtInSamplePackUrl()
{
    return ZEM_SAMPLE_PACK_URL;
}

SamplePackUrl samplePackUrlFrom (const juce::String& setting, const juce::String& builtIn)
{
    SamplePackUrl result;
    const auto fromSetting = setting.trim().isNotEmpty();
    result.url = fromSetting ? setting.trim() : builtIn;
    if (result.url.isEmpty())
        return result;

    const juce::URL url (result.url);
    const auto scheme = url.getScheme().toLowerCase();
    const auto hasHost = url.getDomain().isNotEmpty();
    const auto hasControl = result.url.containsAnyOf ("\r\n\t ");
    if ((scheme != "http" && scheme != "https") || ! hasHost || hasControl)
        result.problem = fromSetting ? "TOVENS_SAMPLE_PACK_URL must be an http:// or https:// address."
                                     : "The built-in sample pack address is not an http:// or https:// address.";
    return result;
}

SamplePackUrl samplePackUrl()
{
    return samplePackUrlFrom (environmentValue ("TOVENS_SAMPLE_PACK_URL"));
}

void showPackNotice (const PackNotice& notice)
{
    juce::AlertWindow::showMessageBoxAsync (notice.icon, starterPackName, notice.text);
}

PackInstallServices defaultPackInstallServices()
{
    PackInstallServices services;
    services.download = [] (const juce::String& url, const juce::File& archive)
    { return downloadWithProgressWindow (url, archive); };
    services.showNotice = showPackNotice;
    services.temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    services.embeddedArchive = zem::resources::starterPackArchive();
    return services;
}

juce::File makePrivatePackFolder (const juce::File& base)
{
    if (base.getFullPathName().isEmpty())
        return {};
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto folder = base.getChildFile ("zem-sample-pack-"
                                               + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
#if JUCE_WINDOWS
        // The temporary folder is the user's own there.
        if (! folder.exists() && folder.createDirectory().wasOk())
            return folder;
#else
        // mkdir fails on anything already there (a folder, a file, a link), so
        // the folder is ours alone; 0700 keeps other users out of it.
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return folder;
        if (errno != EEXIST)
            return {};
#endif
    }
    return {};
}

PackInstallResult installSamplePack (const juce::File& parent, const PackInstallServices& services)
{
    using Icon = juce::MessageBoxIconType;

    const auto address = samplePackUrl();
    const bool builtIn = address.url.isEmpty();
    if (builtIn && services.embeddedArchive.empty())
        return failedWith (PackInstallStatus::noUrl,
                           "No sample pack URL is configured. Set TOVENS_SAMPLE_PACK_URL, or place sound files in the workspace folder.",
                           Icon::InfoIcon, services);
    if (! builtIn && ! address.isUsable())
        return failedWith (PackInstallStatus::badUrl, address.problem, Icon::InfoIcon, services);

    const ScopedPackFolder work { makePrivatePackFolder (services.temporaryFolder) };
    if (work.folder == juce::File())
        return failedWith (PackInstallStatus::noTemporaryFolder,
                           "Could not create a temporary folder in " + services.temporaryFolder.getFullPathName() + ".",
                           Icon::WarningIcon, services);
    const auto archive = work.folder.getChildFile (packArchiveFileName);
    const auto extract = work.folder.getChildFile (packExtractFolderName);

    if (builtIn && ! writeEmbeddedArchive (services.embeddedArchive, archive))
        return failedWith (PackInstallStatus::unzipFailed,
                           "Could not unzip the sample pack: cannot write " + archive.getFullPathName(),
                           Icon::WarningIcon, services);

    PackDownloadResult download;
    download.succeeded = builtIn;
    if (! builtIn && services.download != nullptr)
        download = services.download (address.url, archive);
    if (! download.succeeded)
    {
        archive.deleteFile();
        juce::String text ("The sample pack download failed.");
        if (download.httpStatus != 0 && download.httpStatus != 200)
            text << " The server answered " << download.httpStatus << ".";
        auto result = failedWith (PackInstallStatus::downloadFailed, text, Icon::WarningIcon, services);
        result.download = download;
        return result;
    }

    const auto unzipped = unzipPack (archive, extract, services.limits);
    if (! unzipped.opened)
    {
        archive.deleteFile();
        extract.deleteRecursively (false);
        return failedWith (PackInstallStatus::notAPack, "The sample pack download was not a valid pack.",
                           Icon::WarningIcon, services);
    }
    archive.deleteFile();
    if (unzipped.result.failed())
    {
        extract.deleteRecursively (false);
        return failedWith (PackInstallStatus::unzipFailed,
                           "Could not unzip the sample pack: " + unzipped.result.getErrorMessage(), Icon::WarningIcon,
                           services);
    }

    cleanExtractedPack (extract);
    const auto root = findPackRoot (extract);
    if (countPackSounds (root) == 0)
    {
        extract.deleteRecursively (false);
        return failedWith (PackInstallStatus::noSounds, "The sample pack holds no sounds.", Icon::WarningIcon, services);
    }

    const auto destination = parent.getChildFile (starterPackFolderName);
    (void) destination.createDirectory(); // makes the parent too
    if (! destination.isDirectory())
    {
        // Moving on would make a folder that is not there the workspace.
        extract.deleteRecursively (false);
        return failedWith (PackInstallStatus::destinationFailed,
                           "Could not create the folder " + destination.getFullPathName() + ".", Icon::WarningIcon,
                           services);
    }

    PackInstallResult result;
    result.placed = movePackContents (root, destination);
    extract.deleteRecursively (false);
    result.status = PackInstallStatus::installed;
    result.workspace = destination;
    result.download = download;
    return result;
}

juce::String packOfferMessage (const juce::File& defaultFolder)
{
    return juce::String ("No drum samples were found. Install ") + starterPackName + " to:\n"
           + defaultFolder.getFullPathName() + "?";
}

juce::String packFolderChooserTitle()
{
    return juce::String ("Choose where to install ") + starterPackName;
}

void JucePackPrompt::showOffer (const juce::String& title, const juce::String& message, std::function<void (int)> onResult)
{
    // Without a desktop (a plug-in scanned or run by a headless host) there is
    // nowhere to show the question, and JUCE's alert window would crash on
    // the missing display: that counts as "Not Now".
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        if (onResult)
            onResult (packOfferNotNow);
        return;
    }

    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::InfoIcon);
    window->addButton ("Install", packOfferInstall, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Change Folder...", packOfferChangeFolder);
    window->addButton ("Not Now", packOfferNotNow, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
}

std::optional<juce::File> JucePackPrompt::chooseFolder (const juce::String& title, const juce::File& start)
{
    juce::FileChooser chooser (title, start, {}, true);
    if (! chooser.browseForDirectory())
        return std::nullopt;
    return chooser.getResult();
}

bool offerSamplePack (bool workspaceHasSounds, const juce::File& defaultFolder, PackPrompt& prompt,
                      std::function<void (int)> onResult)
{
    if (workspaceHasSounds)
        return false;
    prompt.showOffer (starterPackName, packOfferMessage (defaultFolder), std::move (onResult));
    return true;
}

void onPackPromptResult (int result, PackPrompt& prompt, const std::function<void (const juce::File&)>& install)
{
    if (result == packOfferInstall)
    {
        install (starterPackParentFolder());
    }
    else if (result == packOfferChangeFolder)
    {
        if (const auto folder = prompt.chooseFolder (packFolderChooserTitle(), starterPackParentFolder()))
            install (*folder);
    }
}

} // namespace zem::tovens
