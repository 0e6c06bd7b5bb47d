#include "Bulkload/ClientFile.h"

#include "Errors/ClientException.h"
#include "libpq-int.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Protocol
{
namespace
{
// How long one wait lasts before the cancel flag is looked at again.
const int kCancelCheckMs = 100;

bool retries(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

bool isFifo(const std::string& name)
{
    struct stat info;
    return stat(name.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A write to a FIFO whose reader has gone must fail with EPIPE, not end the process.
ssize_t writeWithoutSigpipe(int fd, const uint8_t* data, size_t size)
{
    sigset_t savedMask;
    bool sigpipePending = false;
    if (pq_block_sigpipe(&savedMask, &sigpipePending) != 0)
    {
        return -1;
    }
    const ssize_t written = ::write(fd, data, size);
    pq_reset_sigpipe(&savedMask, sigpipePending, written < 0 && errno == EPIPE);
    return written;
}
} // namespace

ClientFile::ClientFile(const std::string& name, Mode mode, const std::atomic<bool>* cancelled)
    : m_name(name), m_fd(-1), m_cancelled(cancelled)
{
    open(mode);
}

ClientFile::~ClientFile()
{
    if (m_fd >= 0)
    {
        close(m_fd);
    }
}

void ClientFile::open(Mode mode)
{
    // Non-blocking, so that opening a FIFO never waits for its other end.
    const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (mode == Input)
    {
        m_fd = ::open(m_name.c_str(), O_RDONLY | flags);
        if (m_fd < 0)
        {
            const int error = errno;
            throw KPQ_CLIENT_EXCEPTION("Could not open file '" + m_name + "' for reading: " + systemReason(error));
        }
        return;
    }
    m_fd = ::open(m_name.c_str(), O_WRONLY | O_CREAT | O_APPEND | flags, 0666);
    if (m_fd < 0)
    {
        const int error = errno;
        const bool noReader = error == ENXIO && isFifo(m_name);
        throw KPQ_CLIENT_EXCEPTION("Could not open file [" + m_name + "] for writing: " +
                                   (noReader ? "no process reads this FIFO" : systemReason(error)));
    }
}

void ClientFile::startAfresh()
{
    struct stat info;
    if (fstat(m_fd, &info) != 0 || (S_ISREG(info.st_mode) && ftruncate(m_fd, 0) != 0))
    {
        const int error = errno;
        throw KPQ_CLIENT_EXCEPTION("Could not empty file [" + m_name + "]: " + systemReason(error));
    }
}

bool ClientFile::isSameFileAs(const ClientFile& other) const
{
    struct stat mine;
    struct stat theirs;
    return fstat(m_fd, &mine) == 0 && fstat(other.m_fd, &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}

size_t ClientFile::read(uint8_t* out, size_t size)
{
    for (;;)
    {
        // A FIFO that no writer has opened yet reads as ended: the wait comes first.
        waitFor(POLLIN);
        const ssize_t got = ::read(m_fd, out, size);
        if (got >= 0)
        {
            return static_cast<size_t>(got);
        }
        const int error = errno;
        if (!retries(error))
        {
            throw KPQ_CLIENT_EXCEPTION("Could not read file [" + m_name + "]: " + systemReason(error));
        }
    }
}

void ClientFile::write(const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        waitFor(POLLOUT);
        const ssize_t written = writeWithoutSigpipe(m_fd, data, size);
        if (written < 0)
        {
            const int error = errno;
            if (!retries(error))
            {
                throw KPQ_CLIENT_EXCEPTION("Could not write file [" + m_name + "]: " + systemReason(error));
            }
            continue;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void ClientFile::waitFor(short events)
{
    pollfd file = {m_fd, events, 0};
    for (;;)
    {
        if (m_cancelled != NULL && m_cancelled->load())
        {
            throw KPQ_CLIENT_EXCEPTION("COPY LOCAL cancelled at the client file [" + m_name + "]");
        }
        const int ready = poll(&file, 1, kCancelCheckMs);
        if (ready > 0)
        {
            return;
        }
        const int error = errno;
        if (ready < 0 && error != EINTR)
        {
            throw KPQ_CLIENT_EXCEPTION("Could not wait for file [" + m_name + "]: " + systemReason(error));
        }
    }
}

} // namespace Protocol
