/*
 * Keeps two driver-specific attributes for a statement and creates its data engine. The get, type
 * and set calls choose by the numeric key, and an unknown key ends in the same exception in each.
 * The on/off attribute is a pointer to one of two objects made by the constructor, whereas the
 * buffer size is an object that a set replaces.
 */
#include "KStatement.h"

#include "ErrorException.h"
#include "KDataEngine.h"
#include "NumberConverter.h"

namespace Kestova {

namespace {

constexpr int32_t RESULT_BUFFER_SIZE_ATTRIBUTE = 12001;
constexpr int32_t DIRECT_BATCH_INSERT_ATTRIBUTE = 12004;
constexpr uint32_t DEFAULT_RESULT_BUFFER_SIZE = 131072;

} // namespace

// Members are initialised in the order the class declares them, so m_falseValue must stay declared
// before m_directBatchInsert, which takes its pointer.
KStatement::KStatement(Kit::IConnection* connection)
    : Kit::DSIStatement(connection, true),
      m_trueValue(Kit::AttributeData::MakeNewUInt32AttributeData(1)),
      m_falseValue(Kit::AttributeData::MakeNewUInt32AttributeData(0)),
      m_directBatchInsert(m_falseValue.get()),
      m_resultBufferSize(Kit::AttributeData::MakeNewUInt32AttributeData(DEFAULT_RESULT_BUFFER_SIZE))
{
    GetLog()->LogFunctionEntrance("Kestova", "KStatement", "KStatement");
}

KStatement::~KStatement() = default;

Kit::IDataEngine* KStatement::CreateDataEngine()
{
    GetLog()->LogFunctionEntrance("Kestova", "KStatement", "CreateDataEngine");
    return new KDataEngine(this);
}

bool KStatement::IsCustomProperty(int32_t key)
{
    return key == RESULT_BUFFER_SIZE_ATTRIBUTE || key == DIRECT_BATCH_INSERT_ATTRIBUTE;
}

Kit::AttributeType KStatement::GetCustomPropertyType(int32_t key)
{
    if (!IsCustomProperty(key)) {
        ThrowNotFound(key);
    }
    return Kit::ATTR_UINT32;
}

Kit::AttributeData* KStatement::GetCustomProperty(int32_t key)
{
    switch (key) {
    case RESULT_BUFFER_SIZE_ATTRIBUTE:
        // The statement keeps ownership, and the next set of 12001 destroys this object.
        return m_resultBufferSize.get();
    case DIRECT_BATCH_INSERT_ATTRIBUTE:
        return m_directBatchInsert;
    default:
        ThrowNotFound(key);
    }
}

void KStatement::SetCustomProperty(int32_t key, Kit::AttributeData* value)
{
    // Ownership is taken before the key is looked at, so the value is also freed when the key is
    // unknown and ThrowNotFound throws.
    std::unique_ptr<Kit::AttributeData> owned(value);
    switch (key) {
    case RESULT_BUFFER_SIZE_ATTRIBUTE:
        // Kept for the application to read back; the connection's setting governs fetching.
        m_resultBufferSize = std::move(owned);
        break;
    case DIRECT_BATCH_INSERT_ATTRIBUTE:
        // Only zero or nonzero counts: a value of 5 selects the true object and reads back as 1.
        // The passed object is freed on return.
        m_directBatchInsert = owned->GetUInt32Value() != 0 ? m_trueValue.get() : m_falseValue.get();
        break;
    default:
        ThrowNotFound(key);
    }
}

void KStatement::ThrowNotFound(int32_t key)
{
    throw Kit::ErrorException(Kit::SQLState("20031"), Kit::ErrorException::KIT_COMPONENT,
                              Kit::WString("CustomPropNotFound"), {Kit::NumberConverter::ConvertInt32ToWString(key)});
}

} // namespace Kestova
