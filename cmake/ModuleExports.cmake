# Each plug-in module exports its entry points and nothing else. Left to themselves the Linux
# modules also export the framework's embedded-resource functions (BinaryData::, the same names in
# every plug-in made with it) and the C++ library's template code compiled into them, and a host
# that loads modules with RTLD_GLOBAL can then bind one plug-in's calls to another's copies.
# scripts/check/module-exports.sh (CTest: ModuleExports.EntryPointsOnly) reads the export tables.
#
# marlune_module_exports (TARGET ENTRY...): TARGET exports exactly the ENTRY functions and data.
# ELF: a version script that leaves every other symbol local. Windows: a module-definition file,
# so that the export list is ours even if an entry point loses its dllexport (MinGW's linker then
# exports every symbol), and the link fails when an entry point is missing. Formats this build
# does not make are left out.
function (marlune_module_exports target)
    if (NOT TARGET ${target})
        return()
    endif()
    set (file "${PROJECT_BINARY_DIR}/module-exports/${target}")
    if (WIN32)
        list (JOIN ARGN "\n    " names)
        file (CONFIGURE OUTPUT "${file}.def" CONTENT "EXPORTS\n    ${names}\n" @ONLY)
        target_sources (${target} PRIVATE "${file}.def")
    elseif (UNIX AND NOT APPLE)
        list (JOIN ARGN ";\n        " names)
        # An anonymous version: the module gains no version node, its entry points stay unversioned.
        file (CONFIGURE OUTPUT "${file}.map" CONTENT "{\n    global:\n        ${names};\n    local:\n        *;\n};\n" @ONLY)
        target_link_options (${target} PRIVATE "LINKER:--version-script=${file}.map")
        set_property (TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${file}.map")
    else()
        message (WARNING "${target}: no way to limit a module's exports for ${CMAKE_SYSTEM_NAME}: it exports what the compiler leaves visible")
    endif()
endfunction()

# The names each format's entry code defines: our VST3 wrapper (ModuleEntry and ModuleExit on Linux,
# InitDll and ExitDll on Windows, applied in cmake/Vst3.cmake), our CLAP wrapper, and the framework's
# LV2 wrapper (both descriptors from one module).
if (WIN32)
    set (vst3_entry_points GetPluginFactory InitDll ExitDll)
else()
    set (vst3_entry_points GetPluginFactory ModuleEntry ModuleExit)
endif()
marlune_module_exports (QyxMarlune_CLAP clap_entry)
marlune_module_exports (QyxMarlune_LV2 lv2_descriptor lv2ui_descriptor)
