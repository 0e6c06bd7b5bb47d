#pragma once

#include <string>

#include "ClientChannel.h"
#include "ServerContext.h"

namespace testserver {

// Authentication request codes the server sends.
namespace auth_code {
constexpr int32_t Ok = 0;
constexpr int32_t Kerberos5 = 2;
constexpr int32_t Cleartext = 3;
constexpr int32_t Crypt = 4;
constexpr int32_t Md5 = 5;
constexpr int32_t Gss = 7;
constexpr int32_t GssContinue = 8;
constexpr int32_t PasswordExpired = 9;
constexpr int32_t PasswordChanged = 10;
constexpr int32_t PasswordExpiresSoon = 11;
constexpr int32_t Sha512 = 65536;
}  // namespace auth_code

// Runs the authentication exchange for one user by the user's method, then the password
// change of an expired password and the warning of one that expires soon. The final
// "accepted" request is left to the caller. On refusal the error is sent and false returned.
bool authenticate(ServerContext& context, ClientChannel& channel, int session, const std::string& user);

}  // namespace testserver
