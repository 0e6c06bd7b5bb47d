#ifndef KESTOVA_CLIENTEXCEPTION_H
#define KESTOVA_CLIENTEXCEPTION_H

#include <exception>
#include <string>

// A COPY LOCAL failure found on the client side. The driver reports its four
// fields to the server, so file, line and function reach the server's log.
class ClientException : public std::exception
{
public:
    // function may be NULL.
    ClientException(const char* file, int line, const char* function, const char* message);
    ClientException(const char* file, int line, const char* function, const std::string& message);
    ~ClientException() override;

    const char* what() const noexcept override;

    std::string file;
    int line;
    std::string function;
    std::string message;
};

// The system's own text for an errno value ("No space left on device"), for
// the message of a failure on a client file.
std::string systemReason(int error);

// Builds a ClientException that names the raising code.
#define KPQ_CLIENT_EXCEPTION(message) ClientException(__FILE__, __LINE__, __func__, (message))

#endif
