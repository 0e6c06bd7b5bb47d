// The password-file lookup. The input is the wanted host, port, database and
// user, each ended by a NUL byte (an empty host or port stands for none),
// then the content of ".pgpass".

#include "FuzzInput.h"
#include "FuzzWorkspace.h"
#include "ResultReader.h"
#include "libpq-int.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareWorkspace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::string host = input.text();
    const std::string port = input.text();
    const std::string dbname = input.text();
    const std::string user = input.text();
    fuzz::WriteWorkspaceFile(".pgpass", input.rest(), input.restSize());
    char* password = PasswordFromFile(host.empty() ? nullptr : host.c_str(), port.empty() ? nullptr : port.c_str(),
                                      dbname.c_str(), user.c_str());
    fuzz::ReadText(password);
    free(password);
    return 0;
}
