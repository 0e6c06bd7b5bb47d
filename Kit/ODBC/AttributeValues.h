#pragma once
// Attribute values as SQLSet*Attr passes them (an integer in the pointer, or a pointer to
// text) and as SQLGet*Attr returns them, for the standard attributes and the driver's own.

#include <cstdint>

#include "AttributeData.h"
#include "Diagnostics.h"

namespace Kit {

// The value given to a SQLSet*Attr call, as an AttributeData of the type the attribute
// keeps. For text, length counts bytes (also for the wide calls) or is SQL_NTS.
AttributeData* ReadAttribute(AttributeType type, SQLPOINTER value, SQLINTEGER length, bool wide);

// Writes a value to a SQLGet*Attr buffer: integers of up to 32 bits as SQLUINTEGER, wider
// ones as SQLULEN, text with truncation (01004 posted on diag).
void WriteAttribute(const AttributeData& data, SQLPOINTER value, SQLINTEGER capacity, SQLINTEGER* length, bool wide,
                    Diagnostics& diag);

// Any integer value, widened.
uint64_t NumericValue(const AttributeData& data);

}  // namespace Kit
