#ifndef KESTOVA_FUZZ_RECORDINGRELAY_H
#define KESTOVA_FUZZ_RECORDINGRELAY_H

#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

// A loopback port in front of a real server for one client connection: it
// relays both directions byte for byte and keeps what the server sent.
class RecordingRelay
{
public:
    RecordingRelay(const std::string& serverHost, const std::string& serverPort);
    ~RecordingRelay();
    RecordingRelay(const RecordingRelay&) = delete;
    RecordingRelay& operator=(const RecordingRelay&) = delete;

    int port() const { return m_port; }
    // Bytes the server sent so far.
    size_t recordedSize();
    // Waits until both sides are done and returns everything the server sent.
    std::string finish();

private:
    void run(const std::string& serverHost, const std::string& serverPort);
    void relay(int client, int server);

    int m_listener = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::string m_recorded;
    std::thread m_thread;
};

#endif
