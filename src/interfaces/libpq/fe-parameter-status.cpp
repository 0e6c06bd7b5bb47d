// The server's reported parameters, and the versions read from them.

#include "libpq-int.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Walks the links rather than the entries, so unlinking the head needs no special case. Stopping
// at the first match is enough, since pqSaveParameterStatus removes a name before adding it.
void removeParameter(pg_conn* conn, const char* name)
{
    ParameterStatusEntry** link = &conn->parameterStatus;
    while (*link != NULL)
    {
        ParameterStatusEntry* entry = *link;
        if (std::strcmp(entry->name, name) == 0)
        {
            *link = entry->next;
            // Name and value lie in the same allocation as the entry, so this releases them too.
            std::free(entry);
            return;
        }
        link = &entry->next;
    }
}

void addParameter(pg_conn* conn, const char* name, const char* value)
{
    const size_t nameSize = std::strlen(name) + 1;
    const size_t valueSize = std::strlen(value) + 1;
    // One allocation: the record, then the name, then the value.
    char* space = static_cast<char*>(std::malloc(sizeof(ParameterStatusEntry) + nameSize + valueSize));
    if (space == NULL)
    {
        return;
    }
    ParameterStatusEntry* entry = reinterpret_cast<ParameterStatusEntry*>(space);
    char* nameCopy = space + sizeof(ParameterStatusEntry);
    char* valueCopy = nameCopy + nameSize;
    std::memcpy(nameCopy, name, nameSize);
    std::memcpy(valueCopy, value, valueSize);
    entry->name = nameCopy;
    entry->value = valueCopy;
    entry->next = conn->parameterStatus;
    conn->parameterStatus = entry;
}
} // namespace

// Neither name nor value may point into the entry being replaced: it is freed before they are
// copied.
void pqSaveParameterStatus(pg_conn* conn, const char* name, const char* value)
{
    removeParameter(conn, name);
    addParameter(conn, name, value);
    if (std::strcmp(name, "server_version") == 0)
    {
        int major = 0;
        int minor = 0;
        int micro = 0;
        const int count = std::sscanf(value, "v%d.%d.%d", &major, &minor, &micro);
        // "v9.4.2" gives 90402 and "v9.4" gives 90400; with fewer than two numbers read, the
        // version becomes 0.
        conn->serverVersion = count >= 2 ? major * 10000 + minor * 100 + (count == 3 ? micro : 0) : 0;
    }
    else if (std::strcmp(name, "protocol_version") == 0)
    {
        conn->protocolVersion = static_cast<uint32_t>(std::strtoul(value, NULL, 10));
    }
}
