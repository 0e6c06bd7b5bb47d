#pragma once

#include <string>

#include "ClientChannel.h"

namespace testserver {

// Kerberos 5 and GSS-API logins, accepted with the service keys of the keytab
// named by KRB5_KTNAME. Each sends its request, runs the exchange and returns
// true when the client proved to be `principal` (its name before any '/' or '@').
bool acceptKerberos5Login(ClientChannel& channel, const std::string& principal);
bool acceptGssLogin(ClientChannel& channel, const std::string& principal);

}  // namespace testserver
