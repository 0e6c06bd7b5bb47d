/*
 * Wraps the server's error result; the message text belongs to that result.
 */
#include "ServerException.h"

#include "libpq-fe.h"

ServerException::ServerException(pg_result* result) : result(result) {}

const char* ServerException::getMessage() const { return PQresultErrorMessage(result); }
