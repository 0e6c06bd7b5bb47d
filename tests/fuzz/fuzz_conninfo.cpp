// The connection-option string parser, and the two option steps that copy
// the parsed values into a connection. The input is the option string.

#include "FuzzWorkspace.h"
#include "ResultReader.h"
#include "libpq-int.h"

#include <string>

namespace
{
void readOptions(const ConnectionOptionRow* options)
{
    for (const ConnectionOptionRow* row = options; row->keyword; ++row)
        fuzz::ReadText(conninfo_getval(options, row->keyword));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareWorkspace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string conninfo(reinterpret_cast<const char*>(data), size);
    PQExpBufferData error;
    initPQExpBuffer(&error);
    ConnectionOptionRow* options = conninfo_parse(conninfo.c_str(), &error);
    if (options)
        readOptions(options);
    fuzz::ReadText(error.data);
    PQconninfoFree(options);
    termPQExpBuffer(&error);

    pg_conn* conn = makeEmptyPGconn();
    if (connectOptions1(conn, conninfo.c_str()))
        connectOptions2(conn);
    fuzz::ReadText(PQerrorMessage(conn));
    freePGconn(conn);
    return 0;
}
