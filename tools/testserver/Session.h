#pragma once

#include "ServerContext.h"

namespace testserver {

// Serves one client connection from its first packet to its end; owns and closes the socket.
void runSession(ServerContext& context, int fd);

}  // namespace testserver
