#ifndef KESTOVA_TEST_LOOPBACKRELAY_H
#define KESTOVA_TEST_LOOPBACKRELAY_H

#include <mutex>
#include <thread>
#include <vector>

// Puts scripted peers behind a real TCP port on 127.0.0.1, for code that
// connects by address: the n-th accepted connection is relayed, byte for
// byte, to the n-th client socket handed to addPeerSocket. Connections beyond
// those are closed at once. A side that closes makes the relay close the other.
class LoopbackRelay
{
public:
    LoopbackRelay();
    ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    int port() const { return m_port; }
    // Takes ownership of the socket (a scripted peer's client end).
    void addPeerSocket(int socket);
    int acceptedConnections();

private:
    struct Pair
    {
        int client;
        int peer;
    };

    void run();
    void acceptOne();
    // Moves what is readable on `from` to `to`; false when `from` is done.
    static bool forward(int from, int to);

    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    std::vector<int> m_waitingPeers;
    std::vector<Pair> m_pairs;
    int m_accepted = 0;
    std::thread m_thread;
};

#endif
