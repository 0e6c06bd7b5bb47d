/*
 * Sets up and releases a connection's options, and turns option text into flags and isolation
 * numbers. The constructor allocates the attribute objects that the destructor deletes, while the
 * direct batch insert attribute borrows one of the two shared boolean objects. Ending an open load
 * is passed on to the executor that runs it.
 */
#include "KSettings.h"

#include "AttributeData.h"
#include "ErrorException.h"
#include "KConstants.h"
#include "KQueryExecutor.h"

namespace Kestova {

namespace {

constexpr uint32_t DEFAULT_RESULT_BUFFER_SIZE = 131072;

} // namespace

KSettings::KSettings()
    : m_columnsAsChar(false),
      m_transactionIsolation(0),
      m_directBatchInsert(false),
      m_resultBufferSize(DEFAULT_RESULT_BUFFER_SIZE),
      m_planCounter(0),
      m_threePartNaming(false),
      m_disableCopyLocal(false),
      m_convertSquareBracketIdentifiers(false),
      m_enforceBatchInsertNullConstraints(false),
      m_noInputStringConversion(false),
      m_noOutputStringConversion(false),
      m_streamingExecutor(nullptr),
      m_trueValue(Kit::AttributeData::MakeNewUInt32AttributeData(1)),
      m_falseValue(Kit::AttributeData::MakeNewUInt32AttributeData(0)),
      m_localeAttribute(Kit::AttributeData::MakeNewWStringAttributeData(DEFAULT_LOCALE_W())),
      m_resultBufferSizeAttribute(Kit::AttributeData::MakeNewUInt32AttributeData(DEFAULT_RESULT_BUFFER_SIZE)),
      m_directBatchInsertAttribute(m_falseValue),
      m_driverIdentificationAttribute(Kit::AttributeData::MakeNewWStringAttributeData(Kit::WString("kestovaodbc"))),
      m_isJetClient(false),
      m_connectionLoadBalance(false),
      m_hasBackupServerNodes(false)
{
}

// The direct batch insert attribute is left out because it points to the true or the false object,
// and deleting it too would free that object twice. The streaming executor is not owned.
KSettings::~KSettings()
{
    delete m_trueValue;
    delete m_falseValue;
    delete m_localeAttribute;
    delete m_resultBufferSizeAttribute;
    delete m_driverIdentificationAttribute;
}

void KSettings::SetStringConversions(const Kit::WString& mode)
{
    // A mode names the direction that stays converted, while the flags switch conversion off:
    // "OUTPUT" therefore sets noInput and leaves noOutput false.
    struct Rule {
        const char* name;
        bool noInput;
        bool noOutput;
    };
    static const Rule rules[] = {
        {"BOTH", false, false}, {"OUTPUT", true, false}, {"INPUT", false, true}, {"NONE", true, true}};
    for (const Rule& rule : rules) {
        if (mode.IsEqual(Kit::WString(rule.name), false)) {
            m_noInputStringConversion = rule.noInput;
            m_noOutputStringConversion = rule.noOutput;
            return;
        }
    }
    // Reached with both flags unchanged, as they are written only on a match.
    throw Kit::ErrorException(Kit::DIAG_GENERAL_ERROR, K_COMPONENT_ID, K_PROPERTY_SET_FAILED_MSGID(), {mode});
}

int32_t ParseIsolation(const Kit::WString& value)
{
    // The word has 12 characters, so "Serializable, x" gives 8, and "read committed" gives 2.
    if (value.Substr(0, 12).IsEqual(Kit::WString("serializable"), false) || value.StartsWith(Kit::WString("8"))) {
        return 8;
    }
    return 2;
}

void KSettings::EndOpenStream()
{
    if (m_streamingExecutor != nullptr) {
        m_streamingExecutor->EndStream();
    }
}

} // namespace Kestova
