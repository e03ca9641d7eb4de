#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

/** A fresh home for the version cache while it exists. On Linux it points HOME, and with it
    the application-data folder, at a temporary folder. Windows takes that folder from the
    user's profile, not the environment, so there the vendor's folder in it is moved aside
    and put back afterwards. Tests and tools only, never product code.
*/
class TemporaryHome
{
public:
    TemporaryHome()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("marlune-home", {}, false);
#if JUCE_WINDOWS
        const auto vendorFolder = getCacheFile().getParentDirectory();
        if (vendorFolder.exists())
            keptAside = vendorFolder.getSiblingFile ("Calvenro kept aside by a test");
        ready = folder.createDirectory() && (! keptAside.has_value() || (! keptAside->exists() && vendorFolder.moveFileTo (*keptAside)));
#else
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        ready = folder.createDirectory() && folder.getChildFile (".config").createDirectory()
                && setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1) == 0
                && juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).isAChildOf (folder);
#endif
    }

    ~TemporaryHome()
    {
#if JUCE_WINDOWS
        if (ready)
        {
            getCacheFile().getParentDirectory().deleteRecursively();
            if (keptAside.has_value())
                keptAside->moveFileTo (getCacheFile().getParentDirectory());
        }
#else
        if (previousHome.has_value())
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");
#endif

        folder.deleteRecursively();
    }

    /** True where removing the home's folders leaves no application-data folder (not Windows). */
    static constexpr bool controlsApplicationDataFolder()
    {
#if JUCE_WINDOWS
        return false;
#else
        return true;
#endif
    }

    /** False if the folder could not be made, the application-data folder does not follow HOME
        or the vendor's folder could not be moved aside. */
    bool isReady() const { return ready; }

    juce::File getFolder() const { return folder; }

    /** Where the version checker keeps its answer for the product code "Qyx". */
    static juce::File getCacheFile()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Calvenro").getChildFile ("Qyx_version_cache.json");
    }

    static bool writeCache (const juce::String& text)
    {
        const auto file = getCacheFile();
        return file.getParentDirectory().createDirectory() && file.replaceWithText (text, false, false, "\r\n");
    }

    /** A cache file's text as the checker writes it. */
    static juce::String cacheText (juce::int64 checkedAtMs, const juce::String& checkedAgainst, bool update, const juce::String& downloadUrl)
    {
        return "{\r\n  \"checkedAtMs\": " + juce::String (checkedAtMs) + ",\r\n  \"checkedAgainstVersion\": \"" + checkedAgainst
               + "\",\r\n  \"hay_actualizacion\": " + (update ? "true" : "false")
               + ",\r\n  \"es_mayor\": false,\r\n  \"version_disponible\": \"1.0.5\",\r\n  \"changelog\": \"\",\r\n  \"url_descarga\": \""
               + downloadUrl + "\"\r\n}";
    }

    /** A cache made a minute ago for version 1.0.0, so the checker answers from it without a request. */
    static bool writeFreshCache (bool update, const juce::String& downloadUrl)
    {
        return writeCache (cacheText (juce::Time::currentTimeMillis() - 60000, "1.0.0", update, downloadUrl));
    }

private:
    std::optional<std::string> previousHome;
    std::optional<juce::File> keptAside;
    juce::File folder;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
