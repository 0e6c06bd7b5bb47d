#ifndef KESTOVA_TESTS_LIBPQ_CONN_TEST_SUPPORT_H
#define KESTOVA_TESTS_LIBPQ_CONN_TEST_SUPPORT_H

// Helpers for tests of the connection record: a record on one end of a
// socket pair, a clean option environment, and temporary folders.

#include "libpq-int.h"
#include "port.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace conntest
{
// A fresh connection record whose socket is one end of a socket pair; the
// test plays the server on the other end.
struct PeerConn
{
    pg_conn* conn = makeEmptyPGconn();
    int peer = -1;

    PeerConn()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        {
            ADD_FAILURE() << "socketpair failed";
            return;
        }
        conn->socket = fds[0];
        peer = fds[1];
    }
    ~PeerConn()
    {
        closePeer();
        freePGconn(conn);
    }
    void closePeer()
    {
        if (peer >= 0)
            close(peer);
        peer = -1;
    }
    void send(const std::string& bytes) const
    {
        ASSERT_EQ(write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Everything the peer can read without waiting.
    std::string drain() const
    {
        std::string got;
        char buf[65536];
        const int flags = fcntl(peer, F_GETFL);
        fcntl(peer, F_SETFL, flags | O_NONBLOCK);
        ssize_t n;
        while ((n = read(peer, buf, sizeof(buf))) > 0)
            got.append(buf, static_cast<size_t>(n));
        fcntl(peer, F_SETFL, flags);
        return got;
    }
    std::string error() const { return conn->errorMessage.data; }
};

// Clears every variable the option code reads and restores them afterwards;
// KESH_HOME points at a private temporary folder so that no real password
// file is read.
class CleanEnvironment
{
public:
    CleanEnvironment()
    {
        for (const ConnectionOptionRow* row = PQconninfoOptions; row->keyword; ++row)
        {
            save(row->firstEnvVar);
            save(row->secondEnvVar);
        }
        save("PGSYSCONFDIR");
        save("KESH_HOME");
        char tmpl[] = "/tmp/kpq-home-XXXXXX";
        home_ = mkdtemp(tmpl);
        setenv("KESH_HOME", home_.c_str(), 1);
    }
    ~CleanEnvironment()
    {
        for (const auto& [name, value] : saved_)
        {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::string cmd = "rm -rf '" + home_ + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << home_;
    }
    const std::string& home() const { return home_; }
    void set(const char* name, const std::string& value) const { setenv(name, value.c_str(), 1); }
    // Writes a file below the temporary home with the given mode.
    std::string writeFile(const std::string& name, const std::string& text, mode_t mode = 0600) const
    {
        const std::string path = home_ + "/" + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        fchmod(fd, mode);
        close(fd);
        return path;
    }

private:
    void save(const char* name)
    {
        const char* value = getenv(name);
        saved_[name] = {value != nullptr, value ? value : ""};
        unsetenv(name);
    }

    std::map<std::string, std::pair<bool, std::string>> saved_;
    std::string home_;
};
} // namespace conntest

#endif
