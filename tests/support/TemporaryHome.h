#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

/** Points the user's home, and with it the application-data folder that holds the
    version cache, at a fresh temporary folder while it exists. POSIX only: tests
    and tools, never product code.
*/
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("marlune-home", {}, false);
        ready = folder.createDirectory() && folder.getChildFile (".config").createDirectory()
                && setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1) == 0
                && juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).isAChildOf (folder);
    }

    ~TemporaryHome()
    {
        if (previousHome.has_value())
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");

        folder.deleteRecursively();
    }

    /** False if the folder could not be made or the application-data folder does not follow HOME. */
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
    juce::File folder;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
