// The conformance suite checks one plug-in file, named by --plugin=PATH or by
// MARLUNE_CONFORMANCE_PLUGIN: marlune_conformance --plugin="build/.../Qyx Marlune.vst3".
// MARLUNE_CONFORMANCE_FORMAT=VST3 (CLAP, LV2) names this build's bundle of that format instead.
#include "PluginUnderTest.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
// Names are matched exactly, capitals included. An unknown format, or LV2 in a build without that
// bundle, gives an empty path, which main() treats as no plug-in named.
juce::String builtBundle (const juce::String& format)
{
    if (format == "VST3")
        return MARLUNE_VST3_BUNDLE;
    if (format == "CLAP")
        return MARLUNE_CLAP_FILE;
#ifdef MARLUNE_LV2_BUNDLE
    if (format == "LV2")
        return MARLUNE_LV2_BUNDLE;
#endif
    return {};
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    juce::String path;
    // Later sources overwrite earlier ones: the format, then the plug-in variable, then --plugin,
    // where the last one given wins.
    if (const auto* format = std::getenv ("MARLUNE_CONFORMANCE_FORMAT"))
        path = builtBundle (format);
    if (const auto* fromEnvironment = std::getenv ("MARLUNE_CONFORMANCE_PLUGIN"))
        path = juce::String::fromUTF8 (fromEnvironment);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--plugin=", 9) == 0)
            path = juce::String::fromUTF8 (argv[i] + 9);

    // Listing the tests needs no plug-in; running them does.
    if (path.isEmpty() && ! ::testing::GTEST_FLAG (list_tests))
    {
        std::cerr << "marlune_conformance: name the plug-in with --plugin=PATH, MARLUNE_CONFORMANCE_PLUGIN or MARLUNE_CONFORMANCE_FORMAT (VST3, CLAP, LV2)\n";
        // Differs from the 1 that failed tests return, so scripts can tell a missing name from a
        // failure.
        return 2;
    }

    // Declared outside the block below so that the plug-in is destroyed while JUCE is still
    // running.
    juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;
    {
        // juce::File expects an absolute path, so a relative one is resolved against the working
        // directory.
        const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
        PluginUnderTest plugin { file };
        PluginUnderTest::setCurrent (&plugin);
        if (! ::testing::GTEST_FLAG (list_tests))
            std::cout << "Plug-in under test (" << plugin.getFormatName() << "): " << plugin.getFile().getFullPathName() << std::endl;
        result = RUN_ALL_TESTS();
        // Cleared before the block ends, so no pointer to the local object outlives it.
        PluginUnderTest::setCurrent (nullptr);
    }
    return result;
}
