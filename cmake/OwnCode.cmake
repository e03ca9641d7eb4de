# Our own sources get JUCE's recommended warnings as errors; the framework's
# module sources compiled into the same targets keep their own settings.
function (marlune_add_own_sources target)
    target_sources (${target} PRIVATE ${ARGN})
    set_source_files_properties (${ARGN}
        TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "$<TARGET_PROPERTY:juce::juce_recommended_warning_flags,INTERFACE_COMPILE_OPTIONS>;-Werror")
endfunction()
