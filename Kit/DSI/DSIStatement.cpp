/*
 * Keeps a statement's attributes in a property map and decides which values the kit accepts.
 * SupportedValue is the shared table: it fills the cursor defaults, is what IsValueSupported
 * compares with, and supplies the substitute from GetNewSimilarValue, so the three agree.
 * SetProperty stores without checking, so a check through IsValueSupported has to come before it.
 * Custom properties are refused with an error here.
 */
#include "DSIStatement.h"

#include "DSIStmtPropertyKey.h"
#include "ErrorException.h"
#include "IConnection.h"
#include "NumberConverter.h"

#include <sqlext.h>

namespace Kit {
namespace {

// Being noreturn, it lets the custom property getters end without a return statement.
[[noreturn]] void ThrowCustomPropertyNotFound(int32_t key)
{
    throw ErrorException(DIAG_INVALID_ATTR_OPT_ID, ErrorException::KIT_COMPONENT, WString("CustomPropNotFound"),
                         {NumberConverter::ConvertInt32ToWString(key)});
}

// The longest query timeout the kit's timer keeps, in seconds (68 years).
constexpr uint32_t MAX_QUERY_TIMEOUT = 2147483647;

// The cursor the kit serves: forward only, read only, not scrollable, insensitive; and the
// longest query timeout.
uint32_t SupportedValue(int32_t key)
{
    switch (key) {
    case DSI_STMT_CONCURRENCY:
        return SQL_CONCUR_READ_ONLY;
    case DSI_STMT_CURSOR_SCROLLABLE:
        return SQL_NONSCROLLABLE;
    case DSI_STMT_CURSOR_SENSITIVITY:
        return SQL_INSENSITIVE;
    case DSI_STMT_CURSOR_TYPE:
        return SQL_CURSOR_FORWARD_ONLY;
    case DSI_STMT_SIMULATE_CURSOR:
        return SQL_SC_NON_UNIQUE;
    case DSI_STMT_USE_BOOKMARKS:
        return SQL_UB_OFF;
    case DSI_STMT_QUERY_TIMEOUT:
        return MAX_QUERY_TIMEOUT;
    default:
        // GetNewSimilarValue offers this 0 for any key without an entry above.
        return 0;
    }
}

// Keys for which a single value is accepted. The query timeout is left out because its entry in
// SupportedValue is an upper bound, not the one allowed value.
bool IsCursorKey(int32_t key)
{
    return key == DSI_STMT_CONCURRENCY || key == DSI_STMT_CURSOR_SCROLLABLE || key == DSI_STMT_CURSOR_SENSITIVITY ||
           key == DSI_STMT_CURSOR_TYPE || key == DSI_STMT_SIMULATE_CURSOR || key == DSI_STMT_USE_BOOKMARKS;
}

} // namespace

DSIStatement::DSIStatement(IConnection* connection, bool setDefaults) : m_connection(connection)
{
    // Without the defaults the map starts empty, and GetProperty returns null for a key until it
    // is set.
    if (setDefaults)
        SetDefaultProperties();
}

void DSIStatement::SetDefaultProperties()
{
    for (int32_t key : {DSI_STMT_CONCURRENCY, DSI_STMT_CURSOR_SCROLLABLE, DSI_STMT_CURSOR_SENSITIVITY,
                        DSI_STMT_CURSOR_TYPE, DSI_STMT_SIMULATE_CURSOR, DSI_STMT_USE_BOOKMARKS})
        m_properties.Set(key, AttributeData::MakeNewUIntNativeAttributeData(SupportedValue(key)));
    m_properties.Set(DSI_STMT_ASYNC_ENABLE, AttributeData::MakeNewUIntNativeAttributeData(SQL_ASYNC_ENABLE_OFF));
    m_properties.Set(DSI_STMT_KEYSET_SIZE, AttributeData::MakeNewUIntNativeAttributeData(0));
    m_properties.Set(DSI_STMT_MAX_LENGTH, AttributeData::MakeNewUIntNativeAttributeData(0));
    m_properties.Set(DSI_STMT_MAX_ROWS, AttributeData::MakeNewUIntNativeAttributeData(0));
    m_properties.Set(DSI_STMT_METADATA_ID, AttributeData::MakeNewUIntNativeAttributeData(SQL_FALSE));
    m_properties.Set(DSI_STMT_NOSCAN, AttributeData::MakeNewUIntNativeAttributeData(SQL_NOSCAN_OFF));
    // 0 means no timeout in ODBC. This default can't come from SupportedValue, which gives the
    // maximum for this key.
    m_properties.Set(DSI_STMT_QUERY_TIMEOUT, AttributeData::MakeNewUIntNativeAttributeData(0));
    m_properties.Set(DSI_STMT_RETRIEVE_DATA, AttributeData::MakeNewUIntNativeAttributeData(SQL_RD_ON));
    m_properties.Set(DSI_STMT_CURSOR_NAME, AttributeData::MakeNewWStringAttributeData(WString("")));
}

DSIMessageSource* DSIStatement::GetMessageSource()
{
    return m_connection->GetMessageSource();
}

AttributeData* DSIStatement::GetCustomProperty(int32_t key)
{
    ThrowCustomPropertyNotFound(key);
}

AttributeType DSIStatement::GetCustomPropertyType(int32_t key)
{
    ThrowCustomPropertyNotFound(key);
}

ILogger* DSIStatement::GetLog()
{
    return m_connection->GetLog();
}

AttributeData* DSIStatement::GetNewSimilarValue(int32_t key, const AttributeData&)
{
    // The requested value plays no part: a timeout of 3000000000 becomes 2147483647, and a static
    // cursor type becomes forward-only.
    return AttributeData::MakeNewUIntNativeAttributeData(SupportedValue(key));
}

AttributeData* DSIStatement::GetProperty(int32_t key)
{
    return m_properties.Get(key);
}

bool DSIStatement::IsCustomProperty(int32_t)
{
    return false;
}

bool DSIStatement::IsValueSupported(int32_t key, const AttributeData& value)
{
    // Needs its own test: IsCursorKey is false for the timeout, so the line below would accept any
    // number.
    if (key == DSI_STMT_QUERY_TIMEOUT) return value.GetUIntNativeValue() <= MAX_QUERY_TIMEOUT;
    // A static cursor type (3) differs from forward-only (0) and is refused; a key outside the
    // cursor group passes with any value.
    return !IsCursorKey(key) || value.GetUIntNativeValue() == SupportedValue(key);
}

void DSIStatement::SetCustomProperty(int32_t key, AttributeData* value)
{
    // This method owns value and the next call only throws, so value must be deleted first or it
    // would leak.
    delete value;
    ThrowCustomPropertyNotFound(key);
}

void DSIStatement::SetProperty(int32_t key, AttributeData* value)
{
    m_properties.Set(key, value);
}

} // namespace Kit
