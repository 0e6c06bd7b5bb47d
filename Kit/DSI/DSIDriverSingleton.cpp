/*
 * Builds the process's one driver object on demand and hands it out together with its utility
 * factory and encodings. The first GetDSIDriver call runs StartUp under the mutex; later calls see
 * the started flag and skip the lock. The other getters, apart from GetStartedDriver, go through
 * GetDSIDriver first, so they can start the driver and can throw.
 */
#include "DSIDriverSingleton.h"

#include "DSIDriverFactory.h"
#include "DSIDriverPropertyKey.h"
#include "IDriver.h"
#include "NeverDestroyed.h"
#include "UtilityFactory.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Kit {
namespace {

struct Singleton {
    // Not recursive, and held during start-up, so the driver's factory must not call back into
    // this singleton.
    std::mutex mutex;
    // Set once start-up has succeeded; from then on the driver is read without the lock, which
    // every execution would otherwise take.
    std::atomic<bool> started{false};
    std::unique_ptr<IDriver> driver;
    std::unique_ptr<UtilityFactory> utilityFactory;
    EncodingType charEncoding = ENC_UTF8;
    EncodingType wcharEncoding = ENC_UTF8;
};

Singleton& Instance()
{
    static NeverDestroyed<Singleton> instance;
    return *instance;
}

EncodingType ReadEncoding(const IDriver& driver, int32_t key)
{
    const AttributeData* value = driver.GetProperty(key);
    return value == nullptr ? ENC_UTF8 : static_cast<EncodingType>(value->GetInt16Value());
}

// The driver is stored only after every step that can throw, so a failed start leaves it null and
// the next call begins again.
void StartUp(Singleton& s)
{
    uint64_t instanceId = 0;
    std::unique_ptr<IDriver> driver(DSIDriverFactory(instanceId));
    driver->SetInstanceID(instanceId);
    std::unique_ptr<UtilityFactory> utilityFactory(driver->CreateUtilityFactory());
    s.charEncoding = ReadEncoding(*driver, DSI_DRIVER_SQL_CHAR_ENCODING);
    s.wcharEncoding = ReadEncoding(*driver, DSI_DRIVER_SQL_WCHAR_ENCODING);
    if (const AttributeData* version = driver->GetProperty(DSI_DRIVER_DRIVER_VER)) {
        if (ILogger* log = driver->GetDriverLog())
            log->LogInfo("Kit", "DSIDriverSingleton", "GetDSIDriver", "Driver version: %s",
                         version->GetWStringValue().GetAsUTF8().c_str());
    }
    s.driver = std::move(driver);
    s.utilityFactory = std::move(utilityFactory);
}

} // namespace

IDriver* DSIDriverSingleton::GetDSIDriver()
{
    Singleton& s = Instance();
    if (s.started.load(std::memory_order_acquire))
        return s.driver.get();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Checked again because another thread may have finished start-up while this one waited for
    // the lock.
    if (!s.driver) {
        StartUp(s);
        // Pairs with the acquire load above, so a thread that sees true also sees the stored
        // driver, factory and encodings.
        s.started.store(true, std::memory_order_release);
    }
    return s.driver.get();
}

IDriver* DSIDriverSingleton::GetStartedDriver()
{
    Singleton& s = Instance();
    // Waits for a start-up in progress instead of returning null halfway through it.
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.driver.get();
}

UtilityFactory* DSIDriverSingleton::GetUtilityFactory()
{
    GetDSIDriver();
    return Instance().utilityFactory.get();
}

EncodingType DSIDriverSingleton::GetSqlCharEncoding()
{
    GetDSIDriver();
    return Instance().charEncoding;
}

EncodingType DSIDriverSingleton::GetSqlWCharEncoding()
{
    GetDSIDriver();
    return Instance().wcharEncoding;
}

} // namespace Kit
