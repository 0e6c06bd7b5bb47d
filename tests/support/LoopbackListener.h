#ifndef KESTOVA_TESTS_LOOPBACKLISTENER_H
#define KESTOVA_TESTS_LOOPBACKLISTENER_H

namespace testsupport
{
// A TCP socket listening on 127.0.0.1 at a port the system picks, which goes
// into port; -1 when it cannot be made.
int ListenOnLoopback(int backlog, int& port);
} // namespace testsupport

#endif
