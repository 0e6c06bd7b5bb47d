// The service-file reader, through the option-string parser that applies it.
// The input is the service name up to a NUL byte, then the file's content.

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
    const std::string service = input.text();
    fuzz::WriteWorkspaceFile("kx_service.conf", input.rest(), input.restSize());
    setenv("PGSERVICE", service.c_str(), 1);

    PQExpBufferData error;
    initPQExpBuffer(&error);
    // A value of the option string must win over the file's.
    ConnectionOptionRow* options = conninfo_parse("host=from-the-string", &error);
    for (const ConnectionOptionRow* row = options; row && row->keyword; ++row)
        fuzz::ReadText(row->value);
    fuzz::ReadText(error.data);
    PQconninfoFree(options);
    termPQExpBuffer(&error);
    return 0;
}
