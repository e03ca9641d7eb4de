#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter identifiers key hosts' automation and saved sessions: never change them.
namespace ParameterIDs
{
inline const juce::ParameterID intensity { "intensity", 1 };
inline const juce::ParameterID apertura { "apertura", 1 };
inline const juce::ParameterID bypass { "bypass", 1 };
} // namespace ParameterIDs
