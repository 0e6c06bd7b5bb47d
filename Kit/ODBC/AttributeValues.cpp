/*
 * Moves attribute values between the ODBC calling convention and AttributeData. ReadAttribute
 * builds an object of the requested type, and WriteAttribute lets the stored type choose between a
 * 32-bit integer, a pointer-sized one and text. NumericValue widens any integer to 64 bits, so
 * that WriteAttribute needs only two integer cases.
 */
#include "AttributeValues.h"

#include "ApiText.h"
#include "ErrorRecords.h"
#include "MessageText.h"
#include "OdbcError.h"
#include "ValueOut.h"
#include "WideChars.h"

namespace Kit {
namespace {

// Native and pointer types count as wide on 32-bit builds too, where SQLULEN itself is narrower.
bool IsWide(AttributeType type) {
  return type == ATTR_INT64 || type == ATTR_UINT64 || type == ATTR_INT_NATIVE || type == ATTR_UINT_NATIVE ||
         type == ATTR_POINTER;
}

}  // namespace

AttributeData* ReadAttribute(AttributeType type, SQLPOINTER value, SQLINTEGER length, bool wide) {
  const auto number = reinterpret_cast<uintptr_t>(value);
  switch (type) {
    case ATTR_WSTRING: {
      // Ten bytes of 2-byte units become 5 units. SQL_NTS skips the division: -3 / 2 is -1, which
      // ReadTextView would reject.
      const SQLINTEGER units =
          length == SQL_NTS || !wide ? length : length / static_cast<SQLINTEGER>(WideUnitBytes());
      return AttributeData::MakeNewWStringAttributeData(WString(ReadText(value, units, wide)));
    }
    case ATTR_INT16:
      // The casts keep the low bits without a range check, so 65537 is stored as 1 here.
      return AttributeData::MakeNewInt16AttributeData(static_cast<int16_t>(number));
    case ATTR_UINT16:
      return AttributeData::MakeNewUInt16AttributeData(static_cast<uint16_t>(number));
    case ATTR_INT32:
      return AttributeData::MakeNewInt32AttributeData(static_cast<int32_t>(number));
    case ATTR_INT64:
      return AttributeData::MakeNewInt64AttributeData(static_cast<int64_t>(number));
    case ATTR_UINT64:
      return AttributeData::MakeNewUInt64AttributeData(number);
    case ATTR_INT_NATIVE:
      return AttributeData::MakeNewIntNativeAttributeData(static_cast<intptr_t>(number));
    case ATTR_UINT_NATIVE:
      return AttributeData::MakeNewUIntNativeAttributeData(number);
    case ATTR_POINTER:
      return AttributeData::MakeNewPointerAttributeData(value);
    default:
      return AttributeData::MakeNewUInt32AttributeData(static_cast<uint32_t>(number));
  }
}

uint64_t NumericValue(const AttributeData& data) {
  switch (data.GetAttributeType()) {
    case ATTR_INT16:
      // Signed values are sign-extended: -1 becomes 0xFFFFFFFFFFFFFFFF.
      return static_cast<uint64_t>(data.GetInt16Value());
    case ATTR_UINT16:
      return data.GetUInt16Value();
    case ATTR_INT32:
      return static_cast<uint64_t>(data.GetInt32Value());
    case ATTR_INT64:
      return static_cast<uint64_t>(data.GetInt64Value());
    case ATTR_UINT64:
      return data.GetUInt64Value();
    case ATTR_INT_NATIVE:
      return static_cast<uint64_t>(data.GetIntNativeValue());
    case ATTR_UINT_NATIVE:
      return data.GetUIntNativeValue();
    case ATTR_POINTER:
      return reinterpret_cast<uintptr_t>(data.GetPointerValue());
    default:
      return data.GetUInt32Value();
  }
}

void WriteAttribute(const AttributeData& data, SQLPOINTER value, SQLINTEGER capacity, SQLINTEGER* length, bool wide,
                    Diagnostics& diag) {
  const AttributeType type = data.GetAttributeType();
  if (type != ATTR_WSTRING) {
    if (IsWide(type)) {
      StoreValue<SQLULEN>(value, NumericValue(data));
      StoreValue<SQLINTEGER>(length, sizeof(SQLULEN));
    } else {
      StoreValue<SQLUINTEGER>(value, NumericValue(data));
      StoreValue<SQLINTEGER>(length, sizeof(SQLUINTEGER));
    }
    return;
  }
  // Only text depends on the capacity, so an integer read succeeds with a negative one.
  if (capacity < 0) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
  SQLLEN bytes = 0;
  if (OutText(value, capacity, wide).Write(data.GetWStringValue().GetAsUTF8(), &bytes))
    diag.Add(MakeRecord("01004", 0, KitMessageText("String data, right truncated"), -1, -1));
  // Reports the full length even after a cut: ten UTF-16 units into 8 bytes write three and a
  // terminator, and report 20.
  StoreValue<SQLINTEGER>(length, bytes);
}

}  // namespace Kit
