#include "Vst3State.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace
{
constexpr char marker[] = "JUCEPrivateData";
constexpr size_t markerSize = sizeof (marker) - 1;

juce::MemoryBlock privateTree (bool hostBypassed)
{
    juce::ValueTree tree (marker);
    tree.setProperty ("Bypass", juce::var (hostBypassed), nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// A value of the tree as the framework's reader takes it, as the switch it would make of it. The
// framework's reader loops as many times as a count in the bytes says, past their end, and
// allocates for every element of an array: here the bytes' end and a depth end it.
bool boolOf (juce::MemoryInputStream& in, int depth)
{
    const auto size = in.readCompressedInt();
    if (size <= 0)
        return false;

    switch (in.readByte())
    {
        case 1:
            return in.readInt() != 0;
        case 2:
            return true;
        case 3:
            return false;
        case 4:
            return in.readDouble() != 0.0;
        case 5:
        {
            juce::MemoryOutputStream text;
            text.writeFromInputStream (in, size - 1);
            const auto string = text.toUTF8();
            return string.getIntValue() != 0 || string.trim().equalsIgnoreCase ("true") || string.trim().equalsIgnoreCase ("yes");
        }
        case 6:
            return in.readInt64() != 0;
        case 7:
            for (auto count = in.readCompressedInt(); --count >= 0 && depth < 64 && ! in.isExhausted();)
                boolOf (in, depth + 1);
            return true; // an array is an object, which the framework takes as true
        default:
            in.skipNextBytes (size - 1);
            return false;
    }
}

// The switch the framework's wrapper makes of the tree: its last "Bypass" property, whatever
// the tree's type, and off without one.
bool bypassOf (const char* tree, size_t size)
{
    juce::MemoryInputStream in (tree, size, false);
    if (in.readString().isEmpty())
        return false;

    auto bypassed = false;
    for (auto count = in.readCompressedInt(); --count >= 0 && ! in.isExhausted();)
    {
        const auto name = in.readString();
        if (name.isEmpty())
            continue;
        const auto value = boolOf (in, 0);
        if (name == "Bypass")
            bypassed = value;
    }
    return bypassed;
}
} // namespace

void Vst3State::appendTrailer (juce::MemoryBlock& block, bool hostBypassed)
{
    const auto tree = privateTree (hostBypassed);
    juce::MemoryOutputStream out (block, true);
    out.writeInt64 (0);
    out.write (tree.getData(), tree.getSize());
    out.writeInt64 ((juce::int64) tree.getSize());
    out.write (marker, markerSize);
}

std::optional<Vst3State::Parts> Vst3State::split (const void* data, size_t size)
{
    Parts parts;
    parts.processor = data;
    parts.processorSize = size;

    const auto* bytes = static_cast<const char*> (data);
    if (data == nullptr || size < markerSize + sizeof (juce::uint64) || std::memcmp (bytes + size - markerSize, marker, markerSize) != 0)
        return parts;

    const auto treeSize = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + size - markerSize - sizeof (juce::uint64));
    const auto framing = markerSize + 2 * sizeof (juce::uint64);
    if (size < framing || treeSize > size - framing)
        return std::nullopt;

    const auto* tree = bytes + size - markerSize - sizeof (juce::uint64) - treeSize;
    if (treeSize > 0)
        parts.hostBypassed = bypassOf (tree, (size_t) treeSize);
    parts.processorSize = size - framing - (size_t) treeSize;
    return parts;
}

bool Vst3State::read (Steinberg::IBStream& stream, juce::MemoryBlock& block)
{
    const auto readFromHere = [&]
    {
        block.reset();
        char chunk[4096];
        for (;;)
        {
            Steinberg::int32 got = 0;
            const auto result = stream.read (chunk, (Steinberg::int32) sizeof (chunk), &got);
            if (got > 0 && (size_t) got <= sizeof (chunk))
                block.append (chunk, (size_t) got);
            if (block.getSize() > largest)
                return false;
            if (result != Steinberg::kResultOk || got <= 0)
                return true;
        }
    };

    if (! readFromHere())
        return false;

    Steinberg::int64 position = 0;
    if (block.isEmpty() && stream.tell (&position) == Steinberg::kResultOk && position > 0
        && stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr) == Steinberg::kResultOk)
        return readFromHere();
    return true;
}

Steinberg::tresult Vst3State::write (Steinberg::IBStream& stream, const juce::MemoryBlock& block)
{
    auto* bytes = static_cast<char*> (const_cast<void*> (block.getData()));
    for (size_t done = 0; done < block.getSize();)
    {
        const auto size = juce::jmin (block.getSize() - done, (size_t) 1 << 30);
        Steinberg::int32 written = -1;
        const auto result = stream.write (bytes + done, (Steinberg::int32) size, &written);
        if (result != Steinberg::kResultOk)
            return result;
        if (written == 0)
            return Steinberg::kResultFalse;
        // A host that does not say how much it took took all of it.
        done += written < 0 ? size : (size_t) written;
    }
    return Steinberg::kResultOk;
}
