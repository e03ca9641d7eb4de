// The conformance suite checks one plug-in file, named by --plugin=PATH or by
// MARLUNE_CONFORMANCE_PLUGIN: marlune_conformance --plugin="build/.../Qyx Marlune.vst3"
#include "PluginUnderTest.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    juce::String path;
    if (const auto* fromEnvironment = std::getenv ("MARLUNE_CONFORMANCE_PLUGIN"))
        path = juce::String::fromUTF8 (fromEnvironment);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--plugin=", 9) == 0)
            path = juce::String::fromUTF8 (argv[i] + 9);

    // Listing the tests needs no plug-in; running them does.
    if (path.isEmpty() && ! ::testing::GTEST_FLAG (list_tests))
    {
        std::cerr << "marlune_conformance: name the plug-in with --plugin=PATH or MARLUNE_CONFORMANCE_PLUGIN\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;
    {
        const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
        PluginUnderTest plugin { file };
        PluginUnderTest::setCurrent (&plugin);
        if (! ::testing::GTEST_FLAG (list_tests))
            std::cout << "Plug-in under test (" << plugin.getFormatName() << "): " << plugin.getFile().getFullPathName() << std::endl;
        result = RUN_ALL_TESTS();
        PluginUnderTest::setCurrent (nullptr);
    }
    return result;
}
