# Our own VST3 wrapper (source/formats/vst3) around the plug-in's shared code, written on the VST3
# SDK's interface headers that Debian's juce-modules-source carries (none of the SDK's
# implementation classes). The bundle lands where the framework's VST3 did, so that hosts, packages
# and scripts find it as before: QyxMarlune_artefacts/<config>/VST3/Qyx Marlune.vst3.
find_path (MARLUNE_VST3_SDK pluginterfaces/base/funknown.h
    PATHS "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK"
          /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if (NOT MARLUNE_VST3_SDK)
    message (FATAL_ERROR "VST3 interface headers missing: no pluginterfaces/base/funknown.h in the framework's VST3_SDK folder (install Debian's juce-modules-source; bash scripts/setup.sh does)")
endif()

set (vst3_sources
    Vst3Api.cpp
    Vst3Api.h
    Vst3Component.cpp
    Vst3Component.h
    Vst3Controller.cpp
    Vst3Controller.h
    Vst3Entry.cpp
    Vst3Instance.cpp
    Vst3Instance.h
    Vst3State.cpp
    Vst3State.h
    Vst3UnitInfo.cpp
    Vst3UnitInfo.h
    Vst3View.cpp
    Vst3View.h)
list (TRANSFORM vst3_sources PREPEND "${PROJECT_SOURCE_DIR}/source/formats/vst3/")

if (WIN32)
    set (vst3_architecture x86_64-win)
    set (vst3_suffix .vst3)
else()
    set (vst3_architecture x86_64-linux)
    set (vst3_suffix .so)
endif()
set (vst3_bundle "${PROJECT_BINARY_DIR}/QyxMarlune_artefacts/$<CONFIG>/VST3/Qyx Marlune.vst3")

add_library (QyxMarlune_VST3 MODULE)
marlune_add_own_sources (QyxMarlune_VST3 ${vst3_sources})
# The SDK's definitions of its base interfaces' identifiers and of its reference counting helper.
target_sources (QyxMarlune_VST3 PRIVATE
    "${MARLUNE_VST3_SDK}/pluginterfaces/base/coreiids.cpp"
    "${MARLUNE_VST3_SDK}/pluginterfaces/base/funknown.cpp")
target_include_directories (QyxMarlune_VST3 SYSTEM PRIVATE "${MARLUNE_VST3_SDK}")
target_include_directories (QyxMarlune_VST3 PRIVATE "${PROJECT_SOURCE_DIR}/source/formats/vst3")
target_link_libraries (QyxMarlune_VST3 PRIVATE marlune_format_common QyxMarlune)
set_target_properties (QyxMarlune_VST3 PROPERTIES
    OUTPUT_NAME "Qyx Marlune"
    PREFIX ""
    SUFFIX "${vst3_suffix}"
    LIBRARY_OUTPUT_DIRECTORY "${vst3_bundle}/Contents/${vst3_architecture}"
    JUCE_PLUGIN_ARTEFACT_FILE "${vst3_bundle}"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    if (MARLUNE_SANITIZER)
        # The sanitizer runtime comes with the sanitized host that loads the module.
        target_link_options (QyxMarlune_VST3 PRIVATE "-Wl,-z,undefs")
    else()
        target_link_options (QyxMarlune_VST3 PRIVATE "-Wl,--no-undefined")
    endif()
endif()
add_dependencies (QyxMarlune_All QyxMarlune_VST3)

# The module exports its entry points alone, as every module of ours does.
marlune_module_exports (QyxMarlune_VST3 ${vst3_entry_points})

# Contents/Resources/moduleinfo.json, by which hosts list the plug-in without loading it: written
# by a program of ours from what the built module's factory answers and the snapshots the bundle
# carries, so it cannot drift from the module. The cross build runs it under its emulator (Wine).
add_executable (marlune-vst3-moduleinfo)
marlune_add_own_sources (marlune-vst3-moduleinfo "${PROJECT_SOURCE_DIR}/tools/vst3-moduleinfo/Vst3ModuleInfo.cpp")
target_include_directories (marlune-vst3-moduleinfo SYSTEM PRIVATE "${MARLUNE_VST3_SDK}")
target_link_libraries (marlune-vst3-moduleinfo PRIVATE ${CMAKE_DL_LIBS})
set_target_properties (marlune-vst3-moduleinfo PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tools")
if (CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message (FATAL_ERROR "The VST3 bundle's moduleinfo.json is written by running the built module: a cross build needs CMAKE_CROSSCOMPILING_EMULATOR (wine; bash scripts/setup.sh windows installs it)")
endif()
set (vst3_module_info
    "${CMAKE_COMMAND}" "-DTOOL=$<TARGET_FILE:marlune-vst3-moduleinfo>" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    "-DBUNDLE=${vst3_bundle}" "-DMODULE=$<TARGET_FILE:QyxMarlune_VST3>" -P "${PROJECT_SOURCE_DIR}/cmake/Vst3ModuleInfo.cmake")
add_dependencies (QyxMarlune_VST3 marlune-vst3-moduleinfo)
# After the bundle's other build steps (the snapshots, CMakeLists.txt): deferred to the end of the
# top-level folder.
function (marlune_vst3_module_info_step)
    add_custom_command (TARGET QyxMarlune_VST3 POST_BUILD COMMAND ${vst3_module_info}
        COMMENT "Writing the VST3 bundle's moduleinfo.json" VERBATIM)
endfunction()
cmake_language (DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL marlune_vst3_module_info_step)
# Written again by every build: snapshots copied into a bundle later (the Windows check) are listed.
add_custom_target (QyxMarlune_VST3_ModuleInfo ALL COMMAND ${vst3_module_info} VERBATIM)
add_dependencies (QyxMarlune_VST3_ModuleInfo QyxMarlune_VST3)
