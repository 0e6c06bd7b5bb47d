#ifndef KESTOVA_SERVEREXCEPTION_H
#define KESTOVA_SERVEREXCEPTION_H

struct pg_result;

// A step of a COPY LOCAL load that the server ended with an error. The
// catcher owns result and releases it with PQclear.
class ServerException
{
public:
    explicit ServerException(pg_result* result);

    const char* getMessage() const;

    pg_result* result;
};

#endif
