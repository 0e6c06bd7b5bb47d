#pragma once
// The statement attributes that are descriptor header fields (SQL_ATTR_ROW_ARRAY_SIZE is the
// row descriptor's array size, and so on), the statement's descriptor handles and the
// current row's number.

#include "Handles.h"

namespace Kit {

bool IsDescriptorAttribute(SQLINTEGER attribute);

// For an attribute that IsDescriptorAttribute accepts.
void SetDescriptorAttribute(StmtHandle& stmt, SQLINTEGER attribute, SQLPOINTER value);
void GetDescriptorAttribute(StmtHandle& stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length);

}  // namespace Kit
