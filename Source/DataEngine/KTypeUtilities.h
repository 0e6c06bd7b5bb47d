#pragma once

#include "SqlData.h"
#include "SqlTypeMetadata.h"

#include <cstdint>

namespace Kit {
class IParameterSource;
}

namespace Kestova {

// Stands between the server's types and text values and the kit's SQL types and values.
class KTypeUtilities {
public:
    // The SQL type of a server type OID; SQL_INTERVAL (10) for the interval types, to be made
    // concrete with GetConcreteIntervalSqlType.
    static int16_t GetSqlTypeID(uint64_t oid, bool columnsAsChar);
    // The server's name of a type OID, as its catalog gives it (with ColumnsAsChar off, CHAR
    // and VARCHAR upper-cased as the catalog functions report them); empty for an OID the server
    // does not name.
    static const char* GetTypeName(uint64_t oid, bool columnsAsChar);
    // The interval type that the field bits of an interval type modifier name.
    static int16_t GetConcreteIntervalSqlType(int32_t typeModifier);
    // Length, interval precision, precision and scale of a column from its type modifier, by the
    // SQL type already set on the metadata.
    static void SetMetadata(Kit::SqlTypeMetadata& metadata, int32_t typeModifier);
    // The same for a parameter's description, by the SQL type already set on it.
    static void SetMetadata(Kit::IParameterSource& source, int32_t typeModifier);

    // Puts a cell's text into a value of the column's SQL type. offset and maxSize (-1 for all)
    // select the piece of a character or binary cell; true when more of it remains.
    static bool Convert(const char* text, uint64_t length, Kit::SqlData* value, uint64_t oid, int64_t offset,
                        int64_t maxSize, bool noOutputStringConversion);

    // The text a parameter value goes to the server as. True when *text was allocated (the
    // caller deletes it with delete[]), false when it points into the value.
    static bool Stringify(Kit::SqlData* value, const char** text, int32_t* length, bool noInputStringConversion);
};

// Decodes the server's escaped text of a binary value into the value, skipping the first offset
// decoded bytes and delivering at most maxSize (-1 for all); true when more remains. A backslash
// not followed by a backslash or three octal digits is invalid (22018).
bool StringToBinary(Kit::SqlData* value, const char* text, int64_t offset, uint64_t length, int64_t maxSize);

// Encodes bytes in the server's escaped text form, as a new NUL-terminated array the caller
// deletes with delete[].
void BinaryToString(char** text, int32_t* length, const unsigned char* bytes, uint32_t count);

} // namespace Kestova
