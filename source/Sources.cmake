# Every product source, compiled once into the plug-in's shared-code library.
set (MARLUNE_PRODUCT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/common/FrameworkNumbers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/common/FrameworkNumbers.h
    ${CMAKE_CURRENT_LIST_DIR}/common/Utf8Check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/common/Utf8Check.h
    ${CMAKE_CURRENT_LIST_DIR}/processor/CorrelationMeter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/processor/CorrelationMeter.h
    ${CMAKE_CURRENT_LIST_DIR}/processor/FractionalDelayLine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/processor/FractionalDelayLine.h
    ${CMAKE_CURRENT_LIST_DIR}/processor/MarluneAudioProcessor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/processor/MarluneAudioProcessor.h
    ${CMAKE_CURRENT_LIST_DIR}/processor/ParameterIDs.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/BypassButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/BypassButton.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/ChromeKnobLookAndFeel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/ChromeKnobLookAndFeel.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/CorrelationLED.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/CorrelationLED.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/LogoButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/LogoButton.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/MarluneAudioProcessorEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/MarluneAudioProcessorEditor.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/QyxCanvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/QyxCanvas.h
    ${CMAKE_CURRENT_LIST_DIR}/update/CalvenroVersionChecker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update/CalvenroVersionChecker.h)
