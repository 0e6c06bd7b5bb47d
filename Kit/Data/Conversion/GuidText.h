#pragma once
// The canonical text of a GUID: 36 characters, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", the fields
// of SQLGUID in hexadecimal (Data1, Data2, Data3, then the eight bytes of Data4 split after two).

#include <sqltypes.h>

#include <cstddef>

namespace Kit {

constexpr std::size_t GUID_TEXT_LENGTH = 36;

// False when the text, blanks around it aside, is not a GUID in that form (out may then be partly
// written); hexadecimal digits may be of either case.
bool ParseGuid(const char* text, std::size_t length, SQLGUID& out);

// Writes the 36 characters in lowercase and a NUL: out holds GUID_TEXT_LENGTH + 1 bytes.
void FormatGuid(const SQLGUID& guid, char* out);

}  // namespace Kit
