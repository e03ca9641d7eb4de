// The CLAP level of the conformance suite: one .clap file driven through the CLAP interface
// alone, by a strict host of this program's own. The file is the build's unless named by
// --plugin=PATH or MARLUNE_CONFORMANCE_PLUGIN:
//   marlune_clap_conformance --plugin="build/.../Qyx Marlune.clap"
#include "ClapModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#if ! defined(_WIN32)
#include "XErrorHandling.h"

#include <X11/Xlib.h>
#endif

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    std::string path = MARLUNE_CLAP_FILE;
    if (const auto* fromEnvironment = std::getenv ("MARLUNE_CONFORMANCE_PLUGIN"))
        path = fromEnvironment;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--plugin=", 9) == 0)
            path = argv[i] + 9;
    ClapModule::setPluginPath (path);

#if ! defined(_WIN32)
    // What a GUI host does before any window: Xlib for threads, and X errors not fatal (a bare
    // Xvfb has no window manager's atoms).
    XInitThreads();
    XErrorHandling::ignoreErrors();
#endif

    if (! ::testing::GTEST_FLAG (list_tests))
        std::cout << "Plug-in under test (CLAP interface): " << path << std::endl;
    return RUN_ALL_TESTS();
}
