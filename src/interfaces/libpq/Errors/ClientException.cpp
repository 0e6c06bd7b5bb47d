/*
 * Stores where and why a client-side step failed, turning NULL texts into empty strings because
 * std::string cannot be built from NULL.
 */
#include "ClientException.h"

#include "port.h"

ClientException::ClientException(const char* file, int line, const char* function, const char* message)
    : file(file != NULL ? file : ""), line(line), function(function != NULL ? function : ""),
      message(message != NULL ? message : "")
{
}

ClientException::ClientException(const char* file, int line, const char* function, const std::string& message)
    : ClientException(file, line, function, message.c_str())
{
}

ClientException::~ClientException() = default;

const char* ClientException::what() const noexcept { return message.c_str(); }

std::string systemReason(int error)
{
    char buffer[256];
    // The returned text may lie in the local buffer, so it is copied into the string before the
    // buffer goes away.
    return pqStrerror(error, buffer, sizeof buffer);
}
