#pragma once

#include "MessagePump.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

// A stand-in for the vendor's version-check service, for the checker and editor tests.

/** The download page named by the server's update answer. */
inline const juce::String serverDownloadUrl = "https://calvenro.com/descargas/qyx-marlune";

/** How the server answers every request. */
enum class Reply
{
    update,
    noUpdateWithDetails,
    onlyUpdateFlag,
    unsafeDownloadUrl,
    htmlError500,
    jsonArray,
    emptyBody,
    acceptAndStall
};

/** A one-request-at-a-time HTTP server on 127.0.0.1 that answers every GET the same way. */
class TestServer : private juce::Thread
{
public:
    explicit TestServer (Reply replyToUse)
        : juce::Thread ("TestServer"), reply (replyToUse)
    {
        if (! listener.createListener (0, "127.0.0.1"))
            throw std::runtime_error ("cannot listen on 127.0.0.1");

        startThread();
    }

    ~TestServer() override
    {
        stopThread (5000);
        listener.close();
    }

    juce::String getBaseUrl() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }

    int getConnections() const { return connections.load(); }
    int getRequests() const { return requests.load(); }

    juce::String getRequestLine() const
    {
        const juce::ScopedLock sl (lock);
        return requestLine;
    }

    bool waitForRequests (int count, int timeoutMs) const
    {
        return MessagePump::until ([this, count]
                                   { return requests.load() >= count; },
                                   timeoutMs);
    }

    /** True once the client has closed the connection the server is stalling on. */
    bool stalledConnectionClosedByPeer (int timeoutMs)
    {
        const juce::ScopedLock sl (lock);

        if (stalled.empty())
            return false;

        auto& socket = *stalled.back();
        char byte;
        return socket.waitUntilReady (true, timeoutMs) == 1 && socket.read (&byte, 1, false) <= 0;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 20) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection != nullptr)
            {
                ++connections;
                serve (std::move (connection));
            }
        }
    }

    void serve (std::unique_ptr<juce::StreamingSocket> connection)
    {
        juce::String received;
        const auto end = juce::Time::getMillisecondCounter() + 5000;

        while (! received.contains ("\r\n\r\n") && juce::Time::getMillisecondCounter() < end && ! threadShouldExit())
        {
            if (connection->waitUntilReady (true, 20) != 1)
                continue;

            char buffer[1024];
            const auto numRead = connection->read (buffer, (int) sizeof (buffer), false);

            if (numRead <= 0)
                return;

            received += juce::String::fromUTF8 (buffer, numRead);
        }

        {
            const juce::ScopedLock sl (lock);
            requestLine = received.upToFirstOccurrenceOf ("\r\n", false, false);
        }

        ++requests;

        if (reply == Reply::acceptAndStall)
        {
            const juce::ScopedLock sl (lock);
            stalled.push_back (std::move (connection));
            return;
        }

        const auto [status, contentType, body] = answerFor (reply);
        const auto bodyBytes = (int) body.getNumBytesAsUTF8();
        const auto response = "HTTP/1.1 " + juce::String (status) + "\r\n"
                              + "Content-Type: " + contentType + "\r\n"
                              + "Content-Length: " + juce::String (bodyBytes) + "\r\n"
                              + "Connection: close\r\n\r\n" + body;
        connection->write (response.toRawUTF8(), (int) response.getNumBytesAsUTF8());
    }

    struct Answer
    {
        const char* status;
        const char* contentType;
        juce::String body;
    };

    static Answer answerFor (Reply r)
    {
        switch (r)
        {
            case Reply::update:
                return { "200 OK", "application/json", R"({"hay_actualizacion": true, "es_mayor": true, "version_disponible": "1.1.0", "changelog": "Nuevo modo\nmono", "url_descarga": ")" + serverDownloadUrl + R"(", "otra_clave": 5})" };
            case Reply::noUpdateWithDetails:
                return { "200 OK", "application/json", R"({"hay_actualizacion": false, "es_mayor": true, "version_disponible": "2.0.0", "changelog": "Todo nuevo", "url_descarga": "https://calvenro.com/x"})" };
            case Reply::onlyUpdateFlag:
                return { "200 OK", "application/json", R"({"hay_actualizacion": true})" };
            case Reply::unsafeDownloadUrl:
                return { "200 OK", "application/json", R"({"hay_actualizacion": true, "es_mayor": false, "version_disponible": "1.0.1", "changelog": "", "url_descarga": "C:\\Windows\\System32\\calc.exe"})" };
            case Reply::htmlError500:
                return { "500 Internal Server Error", "text/html", "<html><body><h1>500 Internal Server Error</h1></body></html>" };
            case Reply::jsonArray:
                return { "200 OK", "application/json", R"([{"hay_actualizacion": true, "url_descarga": "https://calvenro.com/a"}])" };
            case Reply::emptyBody:
            case Reply::acceptAndStall:
                break;
        }

        return { "200 OK", "application/json", {} };
    }

    const Reply reply;
    juce::StreamingSocket listener;
    std::atomic<int> connections { 0 }, requests { 0 };
    juce::CriticalSection lock;
    juce::String requestLine;
    std::vector<std::unique_ptr<juce::StreamingSocket>> stalled;
};

/** An address on 127.0.0.1 where nothing listens. */
inline juce::String refusedBaseUrl()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    const auto port = probe.getBoundPort();
    probe.close();
    return "http://127.0.0.1:" + juce::String (port);
}
