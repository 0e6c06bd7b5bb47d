/*
 * Acts out a database connection in memory. UpdateConnectionSettings checks the requested keys and
 * warns about unknown ones; Connect takes the settings, sets the server name and clears the dead
 * flag, which Disconnect raises again. The two mock attributes live in members of this class, and
 * other custom keys are passed on to the base class.
 */
#include "MockConnection.h"

#include "DSIConnPropertyKey.h"
#include "DSIPropertyUtilities.h"
#include "ErrorException.h"
#include "MockBanner.h"
#include "MockStatement.h"

#include <new>
#include <stdexcept>

namespace KitMock {

using Kit::AttributeData;
using Kit::WString;

MockConnection::MockConnection(Kit::IEnvironment* environment)
    : Kit::DSIConnection(environment, true),
      m_number(AttributeData::MakeNewUInt32AttributeData(7)),
      m_text(AttributeData::MakeNewWStringAttributeData(WString("mock")))
{
    SetProperty(Kit::DSI_DBMS_NAME, AttributeData::MakeNewWStringAttributeData(WString(PQmockBanner())));
    SetProperty(Kit::DSI_DBMS_VER, AttributeData::MakeNewWStringAttributeData(WString("01.00.0000")));
}

void MockConnection::Commit()
{
}

void MockConnection::Rollback()
{
}

void MockConnection::Connect(const Kit::DSIConnSettingRequestMap& settings)
{
    SetConnectionSettings(settings);
    const std::string database = GetRequiredSetting(WString("Database"), settings).GetStringValue();
    // Both throws come before the server name and the dead flag are set, so a failed Connect
    // leaves those two properties as they were.
    if (database == "explode")
        throw std::runtime_error("the mock exploded");
    if (database == "nomem")
        throw std::bad_alloc();
    SetProperty(Kit::DSI_SERVER_NAME,
                AttributeData::MakeNewWStringAttributeData(GetRequiredSetting(WString("Server"), settings).GetWStringValue()));
    SetProperty(Kit::DSI_CONN_CONNECTION_DEAD, AttributeData::MakeNewUInt32AttributeData(0));
    Kit::DSIPropertyUtilities::SetCatalogSupport(this, false);
}

Kit::IStatement* MockConnection::CreateStatement()
{
    return new MockStatement(this);
}

void MockConnection::Disconnect()
{
    SetProperty(Kit::DSI_CONN_CONNECTION_DEAD, AttributeData::MakeNewUInt32AttributeData(1));
}

bool MockConnection::IsCustomProperty(int32_t key)
{
    // A new attribute needs a branch here and in the three methods below, or its key falls through
    // to the base class.
    return key == MOCK_ATTR_NUMBER || key == MOCK_ATTR_TEXT;
}

// The pointer is borrowed: the connection keeps ownership, and setting the same key later destroys
// the old attribute.
AttributeData* MockConnection::GetCustomProperty(int32_t key)
{
    if (key == MOCK_ATTR_NUMBER)
        return m_number.get();
    if (key == MOCK_ATTR_TEXT)
        return m_text.get();
    return Kit::DSIConnection::GetCustomProperty(key);
}

Kit::AttributeType MockConnection::GetCustomPropertyType(int32_t key)
{
    if (key == MOCK_ATTR_NUMBER)
        return Kit::ATTR_UINT32;
    if (key == MOCK_ATTR_TEXT)
        return Kit::ATTR_WSTRING;
    return Kit::DSIConnection::GetCustomPropertyType(key);
}

void MockConnection::SetCustomProperty(int32_t key, AttributeData* value)
{
    // reset takes ownership of value and deletes the attribute held before, so the caller must not
    // free it.
    if (key == MOCK_ATTR_NUMBER)
        m_number.reset(value);
    else if (key == MOCK_ATTR_TEXT)
        m_text.reset(value);
    else
        Kit::DSIConnection::SetCustomProperty(key, value);
}

void MockConnection::UpdateConnectionSettings(const Kit::DSIConnSettingRequestMap& settings,
                                              Kit::DSIConnSettingResponseMap& missing)
{
    VerifyRequiredSetting(WString("Database"), settings, missing, true);
    VerifyRequiredSetting(WString("Server"), settings, missing, true);
    VerifyOptionalSetting(WString("UID"), settings, missing, true);
    VerifyOptionalSetting(WString("PWD"), settings, missing, true);
    // "DSN", "Driver" and "Description" are listed without being verified above, so they pass in
    // silence. A key such as "Foo" matches no entry and gets its own 01S00, and the loop goes on
    // to the next key.
    for (const auto& entry : settings) {
        static const char* const known[] = {"DSN", "Driver", "Database", "Server", "UID", "PWD", "Description"};
        bool isKnown = false;
        for (const char* key : known)
            isKnown = isKnown || entry.first.IsEqual(WString(key), false);
        if (!isKnown)
            GetWarningListener()->PostWarning(
                Kit::ErrorException(true, Kit::SQLState("01S00"), 10101,
                                    WString("Invalid connection string attribute: ") + entry.first),
                Kit::SQLState("01S00"));
    }
}

} // namespace KitMock
