/*
 * Plays one end of a socket pair from a script. The test's thread queues steps under m_mutex, and
 * the script thread takes them in order and runs each with the mutex released, through polled
 * reads and writes. A failing step records its reason and closes the peer's socket, which ends the
 * script. After the constructor only the script thread touches m_peerSocket, so it needs no lock.
 * One condition variable serves new steps, resume, idleness and the end, which is why each change
 * notifies all waiters.
 */
#include "ScriptedPeer.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport
{
// If the pair cannot be made, no thread starts and both descriptors stay -1; waitIdle then returns
// at once and finish reports the reason.
ScriptedPeer::ScriptedPeer(int stepTimeoutMs) : m_stepTimeoutMs(stepTimeoutMs)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    {
        m_failure = std::string("socketpair failed: ") + std::strerror(errno);
        return;
    }
    m_peerSocket = fds[0];
    m_clientSocket = fds[1];
    // Started last, because run uses m_peerSocket without locking.
    m_thread = std::thread(&ScriptedPeer::run, this);
}

ScriptedPeer::~ScriptedPeer()
{
    // Joins the thread, as destroying a joinable std::thread would terminate the program. A second
    // finish after the test's own is harmless.
    finish();
    if (m_clientSocket >= 0)
    {
        close(m_clientSocket);
    }
}

int ScriptedPeer::releaseClientSocket()
{
    const int fd = m_clientSocket;
    // Marks the descriptor as handed over, so the destructor won't close it; a second call returns
    // -1.
    m_clientSocket = -1;
    return fd;
}

ScriptedPeer& ScriptedPeer::add(Step step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps.push_back(std::move(step));
    m_changed.notify_all();
    return *this;
}

ScriptedPeer& ScriptedPeer::send(const Bytes& bytes) { return add({Step::Send, bytes}); }
ScriptedPeer& ScriptedPeer::expect(const Bytes& bytes) { return add({Step::Expect, bytes}); }
ScriptedPeer& ScriptedPeer::expectMessageOfType(char type) { return add({Step::ExpectType, Bytes(1, type)}); }
ScriptedPeer& ScriptedPeer::hold() { return add({Step::Hold, {}}); }
ScriptedPeer& ScriptedPeer::closeConnection() { return add({Step::Close, {}}); }
ScriptedPeer& ScriptedPeer::stopReading() { return add({Step::StopReading, {}}); }

void ScriptedPeer::resume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flag stays set until a Hold step consumes it, so resume may come before the script
    // reaches that step. Two early calls count as one.
    m_resumed = true;
    m_changed.notify_all();
}

bool ScriptedPeer::waitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A step being run has already left m_steps, hence the m_running test. A recorded failure also
    // counts as idle, so true does not mean the script passed. The timeout covers the whole wait,
    // not each step.
    return m_changed.wait_for(lock, std::chrono::milliseconds(m_stepTimeoutMs),
                              [this] { return !m_failure.empty() || (m_steps.empty() && !m_running); });
}

std::string ScriptedPeer::finish()
{
    {
        // This lock is released before the join; the script thread needs the mutex to finish its
        // steps.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finishing = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
    {
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failure;
}

void ScriptedPeer::run()
{
    for (;;)
    {
        Step step;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_finishing || !m_steps.empty(); });
            // Woken with no steps left means finish was called. Steps still queued at that time
            // are run first.
            if (m_steps.empty())
            {
                break;
            }
            step = std::move(m_steps.front());
            m_steps.pop_front();
            m_running = true;
        }
        const bool ok = runStep(step);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        ++m_stepsDone;
        m_changed.notify_all();
        if (!ok)
        {
            // Drops the steps that depended on the failed one.
            m_steps.clear();
            return;
        }
    }
    // Anything the client sent beyond the script is a failure too.
    if (m_peerSocket >= 0)
    {
        char extra[64];
        // MSG_DONTWAIT looks only at bytes that have already arrived, so a quiet client that keeps
        // its end open does not block finish.
        const ssize_t n = recv(m_peerSocket, extra, sizeof extra, MSG_DONTWAIT);
        if (n > 0)
        {
            fail("client sent unexpected bytes after the script: " + Printable(Bytes(extra, static_cast<size_t>(n))));
        }
    }
    closePeerEnd();
}

bool ScriptedPeer::runStep(const Step& step)
{
    switch (step.kind)
    {
    case Step::Send:
        return writeAll(step.bytes);
    case Step::Expect:
    {
        Bytes got;
        if (!readExactly(step.bytes.size(), got))
        {
            return false;
        }
        if (got != step.bytes)
        {
            fail("step " + std::to_string(m_stepsDone) + ": expected\n  " + Printable(step.bytes) + "\nbut got\n  " +
                 Printable(got));
            return false;
        }
        return true;
    }
    case Step::ExpectType:
    {
        Bytes header;
        // One type byte and a four-byte big-endian length.
        if (!readExactly(5, header))
        {
            return false;
        }
        if (header[0] != step.bytes[0])
        {
            fail("step " + std::to_string(m_stepsDone) + ": expected a message of type '" + step.bytes +
                 "' but got " + Printable(header));
            return false;
        }
        // Going through uint8_t keeps bytes of 0x80 and above from being sign-extended. A length
        // of 00 00 00 11 is 17, which leaves a body of 13 bytes.
        const uint32_t length = (uint32_t(uint8_t(header[1])) << 24) | (uint32_t(uint8_t(header[2])) << 16) |
                                (uint32_t(uint8_t(header[3])) << 8) | uint32_t(uint8_t(header[4]));
        // The length counts its own four bytes; a smaller value would wrap around in the
        // subtraction below.
        if (length < 4)
        {
            fail("message of type '" + step.bytes + "' has length " + std::to_string(length));
            return false;
        }
        Bytes body;
        return readExactly(length - 4, body);
    }
    case Step::Hold:
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool resumed = m_changed.wait_for(lock, std::chrono::milliseconds(m_stepTimeoutMs),
                                                [this] { return m_resumed; });
        m_resumed = false;
        // fail locks the same mutex, which is not recursive.
        lock.unlock();
        if (!resumed)
        {
            fail("hold: the test never called resume()");
        }
        return resumed;
    }
    case Step::Close:
        closePeerEnd();
        return true;
    case Step::StopReading:
        shutdown(m_peerSocket, SHUT_RD);
        return true;
    }
    return false;
}

bool ScriptedPeer::waitSocket(short events)
{
    pollfd pfd{m_peerSocket, events, 0};
    int rc;
    do
    {
        // A signal restarts the wait with the full timeout. Hang-ups and errors also end it, and
        // the following recv or send reports them.
        rc = poll(&pfd, 1, m_stepTimeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
    {
        fail("step " + std::to_string(m_stepsDone) + ": timed out waiting for the client");
        return false;
    }
    if (rc < 0)
    {
        fail(std::string("poll failed: ") + std::strerror(errno));
        return false;
    }
    return true;
}

bool ScriptedPeer::readExactly(size_t count, Bytes& out)
{
    out.clear();
    while (out.size() < count)
    {
        if (m_peerSocket < 0)
        {
            fail("step " + std::to_string(m_stepsDone) + ": reading after the peer closed");
            return false;
        }
        if (!waitSocket(POLLIN))
        {
            return false;
        }
        char buffer[8192];
        // Never asks for more than is missing, so bytes of the next step stay in the socket.
        const size_t want = std::min(sizeof buffer, count - out.size());
        const ssize_t n = recv(m_peerSocket, buffer, want, 0);
        if (n == 0)
        {
            fail("step " + std::to_string(m_stepsDone) + ": client closed after " + std::to_string(out.size()) +
                 " of " + std::to_string(count) + " expected bytes: " + Printable(out));
            return false;
        }
        if (n < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
            {
                continue;
            }
            fail(std::string("recv failed: ") + std::strerror(errno));
            return false;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

bool ScriptedPeer::writeAll(const Bytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        if (m_peerSocket < 0)
        {
            fail("step " + std::to_string(m_stepsDone) + ": sending after the peer closed");
            return false;
        }
        if (!waitSocket(POLLOUT))
        {
            return false;
        }
        // MSG_NOSIGNAL turns a write to a closed client into an error instead of a SIGPIPE. The ::
        // is needed because the member send hides the system call. A partial send just advances
        // done.
        const ssize_t n = ::send(m_peerSocket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
            {
                continue;
            }
            fail(std::string("send failed: ") + std::strerror(errno));
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Must be called without m_mutex held. Only the first reason is kept, since later ones tend to
// follow from it.
void ScriptedPeer::fail(const std::string& why)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failure.empty())
        {
            m_failure = why;
        }
        m_changed.notify_all();
    }
    // The client must see end of data rather than wait for a script that stopped.
    closePeerEnd();
}

void ScriptedPeer::closePeerEnd()
{
    if (m_peerSocket >= 0)
    {
        close(m_peerSocket);
        m_peerSocket = -1;
    }
}

} // namespace testsupport
