#pragma once

#include "KPGConnection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kit {
class AttributeData;
class WString;
}

namespace Kestova {

class KColumnList;
class KQueryExecutor;

// The per-connection options that the connection fills when it connects and that the parser and
// the data engine read. The wrapper comes first, so the block's address is also the wrapper's.
struct KSettings {
    KSettings();
    ~KSettings();

    KSettings(const KSettings&) = delete;
    KSettings& operator=(const KSettings&) = delete;

    // Sets the two string-conversion flags from a "DriverStringConversions" value (any case);
    // throws ErrorException (HY000, "KPropertySetFailed") for a value it does not know.
    void SetStringConversions(const Kit::WString& mode);
    // Ends the open batch-insert stream, of whichever statement it is: it holds the session, so it
    // ends before the session serves anything else. A load that fails at its end (a deferred
    // constraint, a lost server) throws, failing the statement that ended it.
    void EndOpenStream();

    KPGConnection m_pgConnection;
    std::string m_locale;
    std::string m_database;
    bool m_columnsAsChar;
    // ODBC isolation bits: 0 not given, 2 read committed, 8 serializable.
    int32_t m_transactionIsolation;
    std::string m_sessionLabel;
    bool m_directBatchInsert;
    uint32_t m_resultBufferSize;
    int32_t m_planCounter;
    bool m_threePartNaming;
    bool m_disableCopyLocal;
    bool m_convertSquareBracketIdentifiers;
    bool m_enforceBatchInsertNullConstraints;
    bool m_noInputStringConversion;
    bool m_noOutputStringConversion;
    // The executor whose COPY LOCAL stream is open on this connection; not owned.
    KQueryExecutor* m_streamingExecutor;
    // The columns of the row description set up last on this connection, for the next result set
    // the server describes alike.
    std::shared_ptr<KColumnList> m_lastColumns;
    Kit::AttributeData* m_trueValue;
    Kit::AttributeData* m_falseValue;
    Kit::AttributeData* m_localeAttribute;
    Kit::AttributeData* m_resultBufferSizeAttribute;
    // Always m_trueValue or m_falseValue, never an allocation of its own.
    Kit::AttributeData* m_directBatchInsertAttribute;
    Kit::AttributeData* m_driverIdentificationAttribute;
    bool m_isJetClient;
    bool m_connectionLoadBalance;
    bool m_hasBackupServerNodes;
    std::string m_backupServerNode;
};

// The isolation a "TransactionIsolation" (or "TxnReadCommitted") value asks for: 8 for a value
// starting with "serializable" in any case or with the digit 8, else 2.
int32_t ParseIsolation(const Kit::WString& value);

} // namespace Kestova
