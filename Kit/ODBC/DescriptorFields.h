#pragma once
// Descriptor fields by field id, as SQLGetDescField and SQLSetDescField see them: which kinds
// of descriptor have each field, which may be written, and the side effects of writing.

#include "Descriptor.h"
#include "Diagnostics.h"

namespace Kit {

// Writes the field into `value` (texts with the standard truncation, 01004 posted to `diag`).
// HY091 for a field the descriptor kind does not have; SQL_NO_DATA for a record past the count.
SQLRETURN GetDescriptorField(const Descriptor& desc, SQLSMALLINT recordNumber, SQLSMALLINT field, SQLPOINTER value,
                             SQLINTEGER capacity, SQLINTEGER* length, bool wide, Diagnostics& diag);

// Sets the field from `value` (a number passed in the pointer itself, a pointer, or a text of
// `length` bytes or SQL_NTS). HY016 on an implementation row descriptor, HY091 for a field
// that cannot be written, 07009 for record 0, HY021 when a data pointer meets inconsistent
// fields. Setting any field but the count and the three buffer pointers unbinds the record.
void SetDescriptorField(Descriptor& desc, SQLSMALLINT recordNumber, SQLSMALLINT field, SQLPOINTER value,
                        SQLINTEGER length, bool wide);

}  // namespace Kit
