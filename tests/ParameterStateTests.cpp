/*
 * Checks the processor's three parameters and the state block it saves and loads. The parameter
 * tests read ranges, defaults and texts from the parameter objects. The state tests take a block
 * from save, or build one by hand with makeBlock, give it to setStateInformation and read the
 * values back with plain. makeBlock follows the saved layout, so the magic number, the length and
 * the text can be spoilt separately. A refused block must leave the earlier values as they were,
 * and odd numbers in a block must still end as finite values in range.
 */
#include <gtest/gtest.h>

#include "processor/MarluneAudioProcessor.h"

namespace
{
// Throws on an unknown id, so that GoogleTest reports a failure naming the id where a null pointer
// would end the whole run.
juce::RangedAudioParameter& param (MarluneAudioProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("missing parameter ") + id);
    return *parameter;
}

// Takes a value in the parameter's own units. setValueNotifyingHost wants the 0 to 1 form, so the
// value goes through the range first: 5.5 in a range of 1 to 10 becomes 0.5.
void setPlain (MarluneAudioProcessor& p, const char* id, float value)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

float plain (MarluneAudioProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

juce::MemoryBlock save (MarluneAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A block whose last bytes are lost, as a file or a host's chunk cut short.
juce::MemoryBlock cutShort (const juce::MemoryBlock& block, size_t lostBytes)
{
    return { block.getData(), block.getSize() - lostBytes };
}

// Builds a block by hand in the layout the processor saves: magic and length as little-endian
// ints, then the UTF-8 text and a zero byte. The length is written as given and not checked
// against the text, which lets a test state a false one.
juce::MemoryBlock makeBlock (juce::uint32 magic, juce::int32 length, const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (length);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // The length does not count this terminator, so a true block is 4 + 4 + 1 = 9 bytes longer
    // than its text.
    out.writeByte (0);
    return out.getMemoryBlock();
}

constexpr juce::uint32 magic = 0x21324356;
// These values differ from the defaults and from those the bad-block test sets beforehand, so a
// loaded block cannot be mistaken for an ignored one. The text is pure ASCII, so a character index
// in it is also a byte offset.
const juce::String goodXml = R"(<?xml version="1.0" encoding="UTF-8"?><PARAMETERS><PARAM id="intensity" value="7.25"/><PARAM id="apertura" value="3.5"/><PARAM id="bypass" value="1.0"/></PARAMETERS>)";
} // namespace

TEST (Parameters, ExposesTheThreeParametersInOrder)
{
    MarluneAudioProcessor processor;
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 3);

    struct Expected
    {
        const char* id;
        const char* name;
    };
    const Expected expected[] = { { "intensity", "Intensidad" }, { "apertura", "Apertura" }, { "bypass", "Bypass" } };

    for (int i = 0; i < 3; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected[i].id);
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
    }

    for (auto id : { "intensity", "apertura" })
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (&param (processor, id));
        ASSERT_NE (p, nullptr) << id;
        EXPECT_EQ (p->range.start, 1.0f);
        EXPECT_EQ (p->range.end, 10.0f);
        EXPECT_EQ (p->range.interval, 0.01f);
        EXPECT_EQ (p->range.skew, 1.0f);
        EXPECT_FALSE (p->range.symmetricSkew);
        EXPECT_EQ (p->get(), 1.0f);
        // AudioParameterFloat keeps its override private, so the call goes through the base class.
        // The default of 1 is the start of the range, hence 0 in the 0 to 1 form.
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue(), 0.0f);
    }

    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (&param (processor, "bypass"));
    ASSERT_NE (bypass, nullptr);
    EXPECT_FALSE (bypass->get());
}

TEST (Parameters, ShowsWholeNumbersRoundingHalvesToEven)
{
    MarluneAudioProcessor processor;

    // 4.5 and 5.5 together pin the rule: halves to even gives 4 and 6, rounding halves up would
    // give 5 and 6, and dropping the fraction 4 and 5.
    const std::pair<float, const char*> cases[] = {
        { 1.0f, "1" },
        { 4.49f, "4" },
        { 4.5f, "4" },
        { 4.51f, "5" },
        { 5.5f, "6" },
        { 7.0f, "7" },
        { 10.0f, "10" }
    };

    for (auto id : { "intensity", "apertura" })
    {
        auto& p = param (processor, id);
        for (const auto& [value, text] : cases)
            EXPECT_EQ (p.getText (p.convertTo0to1 (value), 2), text) << id << " at " << value;

        // getValueForText answers in the 0 to 1 form, hence the conversion back. A typed fraction
        // is kept: 2.5 is not rounded to the whole number that would be displayed.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText ("7")), 7.0f);
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText ("2.5")), 2.5f);
    }

    auto& bypass = param (processor, "bypass");
    EXPECT_EQ (bypass.getText (0.0f, 10), "Off");
    EXPECT_EQ (bypass.getText (1.0f, 10), "On");
}

TEST (SavedState, WritesTheFrameworksXmlBlock)
{
    MarluneAudioProcessor processor;
    setPlain (processor, "intensity", 6.37f);

    const auto block = save (processor);
    // Fatal, because 9 is taken from this unsigned size below; a shorter block would wrap it round
    // and send the reads outside the data.
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), magic);
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String xml (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), block.getSize() - 9);
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (xml.containsAnyOf ("\r\n"));

    const auto parsed = juce::parseXML (xml);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getTagName(), "PARAMETERS");
    EXPECT_EQ (parsed->getNumChildElements(), 3);
    auto* intensity = parsed->getChildByAttribute ("id", "intensity");
    ASSERT_NE (intensity, nullptr);
    EXPECT_EQ (intensity->getTagName(), "PARAM");
    EXPECT_FLOAT_EQ ((float) intensity->getDoubleAttribute ("value"), 6.37f);

    // Saving replaces whatever the block held before.
    juce::MemoryBlock reused (4096, true);
    processor.getStateInformation (reused);
    // Blocks compare by size and content, so this also shows that the 4096 bytes shrank to the new
    // length.
    EXPECT_EQ (reused, block);
}

TEST (SavedState, RoundTripsExactValues)
{
    MarluneAudioProcessor source;
    // 3.17 and 9.99 have no exact binary form, so a digit lost on the way through text would show.
    // That is why the values are compared exactly below.
    setPlain (source, "intensity", 3.17f);
    setPlain (source, "apertura", 9.99f);
    setPlain (source, "bypass", 1.0f);
    const auto block = save (source);

    MarluneAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    for (auto id : { "intensity", "apertura", "bypass" })
        EXPECT_EQ (plain (restored, id), plain (source, id)) << id;

    EXPECT_EQ (save (restored), block);
}

TEST (SavedState, IgnoresBadBlocksAndAcceptsTolerableOnes)
{
    const auto valid = makeBlock (magic, goodXml.getNumBytesAsUTF8(), goodXml);
    const auto lowerCase = goodXml.replace ("PARAMETERS", "parameters");
    const auto otherRoot = goodXml.replace ("PARAMETERS", "SETTINGS");
    // Claims 5000 bytes more than there are. The case is accepted, so the end of the text must
    // come from the data when the length runs past it.
    const auto truncatedValid = makeBlock (magic, goodXml.getNumBytesAsUTF8() + 5000, goodXml);
    const auto piBeforeText = goodXml.replace ("<PARAM id=\"bypass\"", "<?x?>b<PARAM id=\"bypass\"");
    const auto hugeExponent = goodXml.replace ("value=\"7.25\"", "value=\"7.25e4294967297\"");
    const auto surrogateReference = goodXml.replace ("<PARAM id=\"bypass\"", "<PARAM id=\"bypass\" note=\"&#xD800;\"");
    const auto beyondReference = goodXml.replace ("<PARAM id=\"bypass\"", "<PARAM id=\"bypass\" note=\"&#1114112;\"");
    const auto characterReference = goodXml.replace ("<PARAM id=\"bypass\"", "<PARAM id=\"bypass\" note=\"&#xE9;&#x10FFFF;\"");
    const auto attributeTwice = goodXml.replace ("<PARAM id=\"intensity\"", "<PARAM id=\"intensity\" id=\"apertura\"");
    // Without its end tag the text stops right after the digit of a reference, with no semicolon
    // to close it.
    const auto cutReference = goodXml.upToLastOccurrenceOf ("</PARAMETERS>", false, false) + "&#xa";
    const auto unknownEntity = goodXml.replace ("<PARAM id=\"bypass\"", "<PARAM id=\"bypass\" note=\"&nbsp;\"");
    const auto predefinedEntities = goodXml.replace ("<PARAM id=\"bypass\"", "<PARAM id=\"bypass\" note=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x41;\"");
    juce::MemoryOutputStream fuzzedHang, fuzzedCutReference, fuzzedEntityReference;
    juce::Base64::convertFromBase64 (fuzzedEntityReference, "VkMyIRoiPz48VlM+UEEmPFZTPlBBJiN4O1BBJiN4eGFQQSYjeHhh");
    juce::Base64::convertFromBase64 (fuzzedCutReference, "VkMyIaUiPz48Vmk4UlM+NFBBQSYjWGE=");
    juce::Base64::convertFromBase64 (fuzzedHang, "VkMyIaUAPz48UEFSQW5FVEVSUz48UEFTPjxQQVJBPz48UEFSUz48UEFTPjxQQVJBP1RFUlM+PD8+PFBBUkFuRVRFUlM+PFBBUz48UEE/PlJBUFI8QVI+PFBBUz48UEFSQT9URVJTPjxQQVM+PFBBUk1URVJTAABURVJTPgA=");

    // A damaged '<' that became a two-byte lead: JUCE 8's own check let the block through and
    // loaded it, JUCE 7's refused it.
    auto leadBeforeAscii = makeBlock (magic, goodXml.getNumBytesAsUTF8(), goodXml);
    // The index is moved on by the 8 header bytes. 0xc3 announces a second byte between 0x80 and
    // 0xbf, but the next one is the P of PARAM, 0x50.
    leadBeforeAscii[8 + goodXml.indexOf ("<PARAM id=\"bypass\"")] = (char) 0xc3;

    // Found by fuzzing: invalid UTF-8 lead bytes made the framework's decoder read past the block.
    juce::MemoryOutputStream damagedUtf8;
    juce::Base64::convertFromBase64 (damagedUtf8, "VkMyIaUAAAA8P3htbCD/////////////////////////////////////////////////////////////////////////////////dmUlcnMlb249IjEuMCIgIWVuY29kaW5nPSJVVEYtOCI/PjxQQVJBTQ==");

    struct Case
    {
        const char* description;
        juce::MemoryBlock block;
        bool accepted;
    };

    // How the cut cases get their numbers: a length of 60 covers the 38 characters of the XML
    // declaration, the 12 of the root's start tag and 10 more, ending just after the first id's
    // equals sign. Losing 3 bytes takes the final zero and the last two characters of the end tag.
    // The cut after a whole element loses 14, the zero and the 13 characters of the end tag, so
    // the elements are complete but the root is not closed.
    const Case cases[] = {
        { "empty", {}, false },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8), false },
        { "wrong magic", makeBlock (0x21324357, goodXml.getNumBytesAsUTF8(), goodXml), false },
        { "zero length", makeBlock (magic, 0, goodXml), false },
        { "negative length", makeBlock (magic, -5, goodXml), false },
        { "text that is not XML", makeBlock (magic, 20, "this is not xml at all"), false },
        { "XML cut short by its length", makeBlock (magic, 60, goodXml), false },
        { "wrong root element", makeBlock (magic, otherRoot.getNumBytesAsUTF8(), otherRoot), false },
        { "damaged UTF-8", damagedUtf8.getMemoryBlock(), false },
        { "two-byte lead before an ASCII byte", leadBeforeAscii, false },
        // Found by fuzzing: the framework's parser never returned from these.
        { "processing instruction before text", makeBlock (magic, piBeforeText.getNumBytesAsUTF8(), piBeforeText), false },
        { "processing instruction in a damaged block", fuzzedHang.getMemoryBlock(), false },
        // The framework's number reader overflows an int on such exponents (this one wraps round to 7.25e1).
        { "exponent of ten digits", makeBlock (magic, hugeExponent.getNumBytesAsUTF8(), hugeExponent), false },
        // Character references to no character: the tree would keep them and save a block that does not load.
        { "reference to a surrogate", makeBlock (magic, surrogateReference.getNumBytesAsUTF8(), surrogateReference), false },
        { "reference beyond U+10FFFF", makeBlock (magic, beyondReference.getNumBytesAsUTF8(), beyondReference), false },
        { "reference to a character", makeBlock (magic, characterReference.getNumBytesAsUTF8(), characterReference), true },
        // Found by fuzzing: saved again, intensity's value went under apertura's name.
        { "attribute twice", makeBlock (magic, attributeTwice.getNumBytesAsUTF8(), attributeTwice), false },
        // Found by fuzzing: the parser read on past the end of the text.
        { "hexadecimal reference cut by the end", makeBlock (magic, cutReference.getNumBytesAsUTF8(), cutReference), false },
        { "fuzzed reference cut by the end", fuzzedCutReference.getMemoryBlock(), false },
        { "fuzzed reference cut inside an unknown entity", fuzzedEntityReference.getMemoryBlock(), false },
        { "unknown entity", makeBlock (magic, unknownEntity.getNumBytesAsUTF8(), unknownEntity), false },
        { "predefined entities", makeBlock (magic, predefinedEntities.getNumBytesAsUTF8(), predefinedEntities), true },
        { "valid", valid, true },
        { "length beyond the data", truncatedValid, true },
        { "data cut before the end tag's end", cutShort (valid, 3), false },
        { "data cut inside the text", cutShort (valid, 40), false },
        { "data cut after a whole element", cutShort (valid, goodXml.length() - goodXml.lastIndexOf ("/>") - 2 + 1), false },
        { "end tag cut by its length", makeBlock (magic, goodXml.getNumBytesAsUTF8() - 1, goodXml), false },
        { "lower-case root", makeBlock (magic, lowerCase.getNumBytesAsUTF8(), lowerCase), true },
    };

    for (const auto& c : cases)
    {
        MarluneAudioProcessor processor;
        // Neither 2 nor 4 is a default or a value in goodXml, so a refusal can be told both from a
        // load and from a reset to the defaults.
        setPlain (processor, "intensity", 2.0f);
        setPlain (processor, "apertura", 4.0f);

        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());

        if (c.accepted)
        {
            EXPECT_FLOAT_EQ (plain (processor, "intensity"), 7.25f) << c.description;
            EXPECT_FLOAT_EQ (plain (processor, "apertura"), 3.5f) << c.description;
            EXPECT_EQ (plain (processor, "bypass"), 1.0f) << c.description;
        }
        else
        {
            EXPECT_EQ (plain (processor, "intensity"), 2.0f) << c.description;
            EXPECT_EQ (plain (processor, "apertura"), 4.0f) << c.description;
            EXPECT_EQ (plain (processor, "bypass"), 0.0f) << c.description;
        }
    }
}

// Loads well-formed blocks with unusable or extreme numbers. It asks for no particular result,
// just for values inside the range, whether the processor takes the block or ignores it.
TEST (SavedState, KeepsParametersFiniteAndInRangeWhateverTheBlockSays)
{
    const char* const values[] = { "nan", "-nan", "inf", "-inf", "1e30", "-1e30", "abc", "", "5e-400" };

    for (auto* value : values)
    {
        // replace is case-sensitive and changes each capital V; the template has none besides the
        // three placeholders.
        const auto xml = juce::String (R"(<?xml version="1.0" encoding="UTF-8"?><PARAMETERS><PARAM id="intensity" value="V"/><PARAM id="apertura" value="V"/><PARAM id="bypass" value="V"/></PARAMETERS>)").replace ("V", value);
        const auto block = makeBlock (magic, xml.getNumBytesAsUTF8(), xml);

        MarluneAudioProcessor processor;
        processor.setStateInformation (block.getData(), (int) block.getSize());

        for (auto id : { "intensity", "apertura" })
        {
            const auto v = plain (processor, id);
            EXPECT_TRUE (std::isfinite (v) && v >= 1.0f && v <= 10.0f) << id << " from '" << value << "' became " << v;
        }
        const auto b = plain (processor, "bypass");
        EXPECT_TRUE (b == 0.0f || b == 1.0f) << "bypass from '" << value << "' became " << b;
    }
}
