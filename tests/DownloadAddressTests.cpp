#include <gtest/gtest.h>

#include "update/DownloadAddress.h"

namespace
{
struct AddressCase
{
    const char* address; // UTF-8
    bool accepted;
};

const AddressCase addressCases[] = {
    // Web pages, the scheme in any case, with user info, port, query, fragment and escapes.
    { "https://calvenro.com/descargas/qyx-marlune", true },
    { "http://calvenro.com", true },
    { "HTTPS://Calvenro.com/descargas?version=1.1.0&os=win64#notas", true },
    { "hTtP://calvenro.com/a", true },
    { "https://usuario:clave@descargas.calvenro.com:8443/qyx", true },
    { "https://descargas.calvenro.com:8443/qyx/Qyx%20Marlune%201.1.0.exe", true },
    { "https://calvenro.com/a?b=c;d=(e)!*+,[f]~_-.", true },
    // Literal inside the double quotes the shell gets the address in.
    { "https://calvenro.com/notas-de-la-version'1.1", true },
    // Characters beyond ASCII: refused as they are, accepted once escaped by DownloadAddress::toUri.
    { "https://calvenro.com/descargas/versi\xc3\xb3n", false },
    { "https://calvenro.com/descargas/versi%C3%B3n", true },
    { "https://calvenro.com/\xf0\x9f\x8e\xa7", false },
    { "https://calvenro.com/%F0%9F%8E%A7", true },
    { "https://calvenr\xc3\xb3.com/", false },

    // No host.
    { "", false },
    { "https://", false },
    { "https:///etc/passwd", false },
    { "https://:443/descargas", false },
    { "https://usuario@:443/descargas", false },
    { "https:calvenro.com/descargas", false },

    // Other schemes, and no scheme at all.
    { "ftp://calvenro.com/qyx.zip", false },
    { "file:///C:/Windows/System32/calc.exe", false },
    { "file://servidor/compartido/setup.exe", false },
    { "javascript:alert(1)", false },
    { "javascript://calvenro.com/%0aalert(1)", false },
    { "data:text/html,<script>alert(1)</script>", false },
    { "mailto:soporte@calvenro.com", false },
    { "calvenro.com/descargas", false },
    { "descargas/qyx.zip", false },
    { "/usr/bin/xcalc", false },
    { "C:\\Windows\\System32\\calc.exe", false },
    { "\\\\servidor\\compartido\\setup.exe", false },
    { "//servidor/compartido/setup.exe", false },

    // Characters no URI holds, or that the shell acts on inside double quotes.
    // The update check used to keep an address with a space, which the panel then refused to open.
    { "https://calvenro.com/a b", false },
    { " https://calvenro.com", false },
    { "https://calvenro.com/\"; xcalc; \"", false },
    { "https://calvenro.com/$(xcalc)", false },
    { "https://calvenro.com/`xcalc`", false },
    { "https://calvenro.com/a\\b", false },
    { "https://calvenro.com/<a>{b}|c^", false },
    { "https://calvenro.com\nfile:///etc/passwd", false },
    { "https://calvenro.com/a\r", false },
    { "https://calvenro.com/a\tb", false },
    { "https://calvenro.com/a\x01", false },
    { "https://calvenro.com/a\x7f", false },
};

struct IriCase
{
    const char* iri; // UTF-8
    const char* uri;
};

const IriCase iriCases[] = {
    { "", "" },
    { "https://calvenro.com/descargas/versi\xc3\xb3n", "https://calvenro.com/descargas/versi%C3%B3n" },
    { "https://calvenro.com/\xe2\x82\xac-\xf0\x9f\x8e\xa7", "https://calvenro.com/%E2%82%AC-%F0%9F%8E%A7" },
    { "https://calvenro.com/\xc2\x80\xf4\x8f\xbf\xbf", "https://calvenro.com/%C2%80%F4%8F%BF%BF" },
    { "https://calvenr\xc3\xb3.com/", "https://calvenr%C3%B3.com/" },
    // ASCII stays, whether the rule then takes it or not; escapes already there are not escaped again.
    { "https://calvenro.com/a b", "https://calvenro.com/a b" },
    { "https://calvenro.com/Qyx%20Marlune%c3%b3", "https://calvenro.com/Qyx%20Marlune%c3%b3" },
    { "https://calvenro.com/\"$`\\\x01\x7f", "https://calvenro.com/\"$`\\\x01\x7f" },
};
} // namespace

TEST (DownloadAddress, OnlyPlainWebPagesPass)
{
    for (const auto& c : addressCases)
    {
        const auto address = juce::String::fromUTF8 (c.address);
        EXPECT_EQ (DownloadAddress::isWebPage (address), c.accepted) << address.quoted();
    }
}

TEST (DownloadAddress, IriBecomesUriByteForByte)
{
    for (const auto& c : iriCases)
        EXPECT_EQ (DownloadAddress::toUri (juce::String::fromUTF8 (c.iri)), juce::String (c.uri)) << c.iri;
}
