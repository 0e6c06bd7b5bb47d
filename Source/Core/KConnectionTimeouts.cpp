// The connection's login and connection timeouts, which the client library honours in whole
// seconds: the login through its connect timeout, every later wait through its wait timeout.

#include "KConnection.h"

#include "DSIConnPropertyKey.h"
#include "IWarningListener.h"

#include <climits>

namespace Kestova {

namespace {

// The client library gives a login of one second two (its shortest deadline), and keeps its
// seconds in an int.
uint32_t HonouredTimeout(int32_t key, uint32_t seconds)
{
    if (key == Kit::DSI_CONN_LOGIN_TIMEOUT && seconds == 1) {
        return 2;
    }
    return seconds > INT_MAX ? INT_MAX : seconds;
}

} // namespace

void KConnection::SetTimeoutProperty(int32_t key, std::unique_ptr<Kit::AttributeData> value)
{
    const uint32_t asked = value->GetUInt32Value();
    const uint32_t honoured = HonouredTimeout(key, asked);
    if (honoured != asked) {
        value.reset(Kit::AttributeData::MakeNewUInt32AttributeData(honoured));
        if (Kit::IWarningListener* listener = GetWarningListener()) {
            listener->PostPreformattedWarning(Kit::DIAG_OPT_VALUE_CHANGED, 0,
                                              Kit::WString("Option value changed to " + std::to_string(honoured)));
        }
    }
    if (key == Kit::DSI_CONN_CONNECTION_TIMEOUT && HasSession()) {
        m_settings.m_pgConnection.SetWaitTimeout(static_cast<int>(honoured));
    }
    Kit::DSIConnection::SetProperty(key, value.release());
}

int KConnection::TimeoutSeconds(int32_t key)
{
    const Kit::AttributeData* value = Kit::DSIConnection::GetProperty(key);
    return value == nullptr ? 0 : static_cast<int>(value->GetUInt32Value());
}

bool KConnection::TakeTimeoutExpired() { return m_settings.m_pgConnection.TakeWaitExpired(); }

} // namespace Kestova
