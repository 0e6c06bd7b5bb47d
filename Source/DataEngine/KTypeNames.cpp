// The server's type names, for the result columns' descriptions (SQL_DESC_TYPE_NAME): the
// names the server's type catalog gives, which SQLGetTypeInfo and SQLColumns report.

#include "KTypeUtilities.h"

namespace Kestova {

const char* KTypeUtilities::GetTypeName(uint64_t oid, bool columnsAsChar)
{
    switch (oid) {
    case 5: return "boolean";
    case 6: return "int";
    case 7: return "float";
    case 8: return columnsAsChar ? "char" : "CHAR";
    case 9: return columnsAsChar ? "varchar" : "VARCHAR";
    case 10: return "date";
    case 11: return "time";
    case 12: return "timestamp";
    case 13: return "timestamptz";
    case 14: return "interval day to second";
    case 15: return "timetz";
    case 16: return "numeric";
    case 17: return "varbinary";
    case 114: return "interval year to month";
    case 115: return "long varchar";
    case 116: return "long varbinary";
    case 117: return "binary";
    default: return "";
    }
}

} // namespace Kestova
