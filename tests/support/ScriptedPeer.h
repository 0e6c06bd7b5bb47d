#ifndef KESTOVA_TESTS_SCRIPTEDPEER_H
#define KESTOVA_TESTS_SCRIPTEDPEER_H

#include "WireMessage.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport
{
// The far end of a connected socket pair, played by a thread that follows a
// script: send these exact bytes, expect exactly these bytes, and so on.
// The code under test gets the other end (releaseClientSocket).
//
// Steps may be added before or while the script runs; they run in order. The
// first mismatch, early close or timeout stops the script, records what went
// wrong and closes the peer's end, so the code under test sees end of data and
// never blocks on a dead script. Every wait is bounded by stepTimeoutMs.
class ScriptedPeer
{
public:
    explicit ScriptedPeer(int stepTimeoutMs = 10000);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // Hands the client end to the caller, who closes it from then on.
    int releaseClientSocket();

    ScriptedPeer& send(const Bytes& bytes);
    // Reads exactly as many bytes as given and compares them.
    ScriptedPeer& expect(const Bytes& bytes);
    // Reads one whole typed message and checks only its type byte.
    ScriptedPeer& expectMessageOfType(char type);
    // Waits until the test calls resume() (lets a test act between two steps).
    ScriptedPeer& hold();
    ScriptedPeer& closeConnection();
    // Shuts the peer's reading side: the client's writes fail, while its reads see no end.
    ScriptedPeer& stopReading();

    void resume();
    // True once every step added so far has run (waits at most the step timeout).
    bool waitIdle();

    // Ends the script after its remaining steps and returns "" when every step
    // passed and the client sent nothing beyond what was expected; otherwise
    // the description of the first failure.
    std::string finish();

private:
    struct Step
    {
        enum Kind { Send, Expect, ExpectType, Hold, Close, StopReading } kind;
        Bytes bytes;
    };

    void run();
    bool runStep(const Step& step);
    bool readExactly(size_t count, Bytes& out);
    bool writeAll(const Bytes& bytes);
    bool waitSocket(short events);
    void fail(const std::string& why);
    void closePeerEnd();
    ScriptedPeer& add(Step step);

    const int m_stepTimeoutMs;
    int m_peerSocket = -1;
    int m_clientSocket = -1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Step> m_steps;
    bool m_running = false; // a step is being executed
    bool m_finishing = false;
    bool m_resumed = false;
    std::string m_failure;
    int m_stepsDone = 0;
    std::thread m_thread;
};

} // namespace testsupport

#endif
