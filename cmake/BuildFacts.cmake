# What this build makes and where, written once for the scripts: build-facts.sh in the build
# folder (build-facts-<config>.sh with a multi-config generator), to be sourced by bash.
# The bundle paths come from the framework's own record of each format's artefact, so they
# follow the configuration and the generator.
#
# Also defines marlune_bundle_path(<format> <variable>): the same path as a generator expression,
# for compile definitions and build steps.
function (marlune_bundle_path format variable)
    set (${variable} "$<GENEX_EVAL:$<TARGET_PROPERTY:QyxMarlune_${format},JUCE_PLUGIN_ARTEFACT_FILE>>" PARENT_SCOPE)
endfunction()

# Our own CLAP wrapper is no framework target: give it the same record.
set_target_properties (QyxMarlune_CLAP PROPERTIES JUCE_PLUGIN_ARTEFACT_FILE "$<TARGET_FILE:QyxMarlune_CLAP>")

set (facts "# Written by CMake: what this build makes and where. Source it from bash.\n")
string (APPEND facts "MARLUNE_VERSION='${PROJECT_VERSION}'\n")
string (APPEND facts "MARLUNE_BUILD_DIR='${PROJECT_BINARY_DIR}'\n")
# Where the programs land: tools/, or tools/<config>/ with a multi-config generator.
string (APPEND facts "MARLUNE_TOOLS_DIR='$<TARGET_FILE_DIR:marlune-render>'\n")
set (built_formats)
foreach (format IN ITEMS VST3 CLAP LV2 Standalone)
    if (TARGET QyxMarlune_${format})
        get_target_property (left_out QyxMarlune_${format} EXCLUDE_FROM_ALL)
    endif()
    if (TARGET QyxMarlune_${format} AND NOT left_out)
        list (APPEND built_formats ${format})
        string (TOUPPER "${format}" name)
        marlune_bundle_path (${format} path)
        string (APPEND facts "MARLUNE_${name}='${path}'\n")
    endif()
endforeach()
list (JOIN built_formats " " built_formats)
string (APPEND facts "MARLUNE_BUILT_FORMATS='${built_formats}'\n")

get_property (multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if (multi_config)
    file (GENERATE OUTPUT "${PROJECT_BINARY_DIR}/build-facts-$<CONFIG>.sh" CONTENT "${facts}")
else()
    file (GENERATE OUTPUT "${PROJECT_BINARY_DIR}/build-facts.sh" CONTENT "${facts}")
endif()
