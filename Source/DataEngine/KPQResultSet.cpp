/*
 * Presents a server result to the kit as a forward-only result set. Columns come either from an
 * earlier description through SetupColumns or from the result itself in Initialize, and are shared
 * through the connection's settings so that a repeated query need not rebuild them. RetrieveData
 * then converts cells of the current row straight from the text of the part held now, using the
 * type OIDs stored beside the columns. m_columns and m_view have to change together, since the kit
 * sees the columns only through the view.
 */
#include "KPQResultSet.h"

#include "ILogger.h"
#include "KSettings.h"
#include "KTypeUtilities.h"
#include "NeverDestroyed.h"
#include "SqlTypeMetadataFactory.h"

#include <sqlext.h>

#include <memory>

namespace Kestova {

namespace {

// The server's type OID of a 64-bit integer that a Jet client needs to see as NUMERIC(19,0).
constexpr uint64_t JET_NUMERIC_OID = 6;
// The largest 64-bit integer, 9223372036854775807, has 19 digits.
constexpr int16_t JET_NUMERIC_PRECISION = 19;

// The columns of a result set whose columns are not set up yet; shared, as nothing changes them.
const std::shared_ptr<KColumnList>& NoColumns()
{
    static const Kit::NeverDestroyed<std::shared_ptr<KColumnList>> none(std::make_shared<KColumnList>());
    return *none;
}

} // namespace

// m_view is built from *m_columns, so m_columns must stay declared before it in the class.
KPQResultSet::KPQResultSet(Kit::IStatement* statement)
    : KBaseResultSet(statement), m_columns(NoColumns()), m_view(m_settings, m_log, m_columns->Columns())
{
    m_log->LogFunctionEntrance("Kestova", "KPQResultSet", "KPQResultSet");
}

KPQResultSet::~KPQResultSet() = default;

void KPQResultSet::Clear() noexcept
{
    ClearRows();
    m_columns = NoColumns();
    m_view.Show(m_columns->Columns());
}

void KPQResultSet::Initialize(KPGResult& result, bool setupColumns)
{
    m_log->LogFunctionEntrance("Kestova", "KPQResultSet", "Initialize");
    // The assignment empties result, so everything below reads m_result. It does not carry a
    // statement over either, hence the SetStatement call.
    m_result = result;
    m_result.SetStatement(m_statement);
    // Before the first row: the first step forward lands on row 0.
    m_rowItr = -1;
    m_previousChunkRows = 0;
    m_currentResultSetSize = m_result.GetNumberOfTuples();
    // Without setupColumns the columns set up earlier, such as from a prepared statement's
    // description, stay in place.
    if (setupColumns) {
        SetupColumns(m_result);
    }
}

void KPQResultSet::SetupColumns(const KPGDescribeResult& description)
{
    std::shared_ptr<KColumnList>& last = m_settings->m_lastColumns;
    // The settings take part in the comparison because the same description yields other columns
    // under other settings, such as m_columnsAsChar or m_isJetClient.
    if (last == nullptr || !last->IsBuiltFrom(description, *m_settings)) {
        auto columns = std::make_shared<KColumnList>(description, *m_settings);
        BuildColumns(description, *columns);
        // Stored only once it is complete, so an exception while building leaves the previous list
        // in place. Result sets still using that list keep it alive through their own pointers.
        last = std::move(columns);
    }
    m_columns = last;
    m_view.Show(m_columns->Columns());
}

void KPQResultSet::BuildColumns(const KPGDescribeResult& description, KColumnList& columns) const
{
    const int count = description.GetNumberOfFields();
    // Sized up front because the loop assigns by index; entry i must belong to column i, as
    // RetrieveData looks the OID up by column number.
    columns.TypeOids().resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto metadata = std::make_unique<Kit::DSIColumnMetadata>();
        metadata->m_autoUnique = description.IsFieldIdentity(i);
        metadata->m_caseSensitive = false;
        SetNameWithEncoding(metadata->m_name, description.GetFieldName(i), Kit::ENC_UTF8);
        metadata->m_label = metadata->m_name;
        SetNameWithEncoding(metadata->m_tableName, description.GetFieldTableName(i), Kit::ENC_UTF8);
        SetNameWithEncoding(metadata->m_schemaName, description.GetFieldSchemaName(i), Kit::ENC_UTF8);
        if (m_settings->m_threePartNaming) {
            metadata->m_catalogName = Kit::WString(m_settings->m_database);
        }
        metadata->m_unnamed = false;
        metadata->m_nullable = description.IsFieldNullable(i) ? Kit::DSI_NULLABLE : Kit::DSI_NO_NULLS;
        metadata->m_searchable = Kit::DSI_SEARCHABLE;
        metadata->m_updatable = Kit::DSI_READWRITE_UNKNOWN;

        const uint64_t oid = description.GetFieldType(i);
        columns.TypeOids()[static_cast<size_t>(i)] = oid;
        metadata->m_typeName = Kit::WString(KTypeUtilities::GetTypeName(oid, m_settings->m_columnsAsChar));
        const int32_t typeModifier = description.GetFieldTypeModifier(i);
        const bool jetNumeric = m_settings->m_isJetClient && oid == JET_NUMERIC_OID;
        int16_t sqlType = jetNumeric ? SQL_NUMERIC : KTypeUtilities::GetSqlTypeID(oid, m_settings->m_columnsAsChar);
        // The OID gives only the general interval type; the type modifier selects the concrete
        // one, which the metadata factory is then given.
        if (sqlType == SQL_INTERVAL) {
            sqlType = KTypeUtilities::GetConcreteIntervalSqlType(typeModifier);
        }
        if (m_log->GetLogLevel() == Kit::LOG_INFO) {
            m_log->LogInfo("Kestova", "KPQResultSet", "SetupColumns", "column type is %d", sqlType);
        }

        std::unique_ptr<Kit::SqlTypeMetadata> type = Kit::SqlTypeMetadataFactory().CreateNewSqlTypeMetadata(sqlType);
        // A bigint's modifier says nothing about NUMERIC(19,0), so precision and scale are set
        // here instead of being derived from it.
        if (jetNumeric) {
            type->SetPrecision(JET_NUMERIC_PRECISION);
            type->SetScale(0);
        } else {
            KTypeUtilities::SetMetadata(*type, typeModifier);
        }
        columns.Columns().AddColumn(std::make_unique<Kit::DSIResultSetColumn>(std::move(type), std::move(metadata)),
                                    description.GetFieldTableOid(i), description.GetFieldColumnNumber(i));
    }
}

void KPQResultSet::SetNameWithEncoding(Kit::WString& target, const char* text, Kit::EncodingType encoding)
{
    target = text == nullptr ? Kit::WString("") : Kit::WString(text, std::char_traits<char>::length(text), encoding);
}

bool KPQResultSet::RetrieveData(uint16_t column, Kit::SqlData* data, int64_t offset, int64_t maxSize)
{
    if (m_log->GetLogLevel() == Kit::LOG_TRACE) {
        m_log->LogFunctionEntrance("Kestova", "KPQResultSet", "GetData");
    }
    int length = 0;
    // The pointer refers to the text inside the held result, so it is converted before any step to
    // another part. Null covers a NULL cell as well as a row out of range.
    const char* text = m_result.GetCell(m_rowItr, column, length);
    if (text == nullptr) {
        data->SetNull(true);
        return false;
    }
    return KTypeUtilities::Convert(text, static_cast<uint64_t>(length), data, m_columns->TypeOids()[column], offset,
                                   maxSize, m_settings->m_noOutputStringConversion);
}

bool KPQResultSet::HasRowCount()
{
    m_log->LogFunctionEntrance("Kestova", "KPQResultSet", "HasRowCount");
    // While the status is partial, further parts are due and the total is not yet known.
    return m_result.GetResultStatus() != PGRES_PARTIAL_RESULT;
}

uint64_t KPQResultSet::GetRowCount()
{
    m_log->LogFunctionEntrance("Kestova", "KPQResultSet", "GetRowCount");
    // Rows of the parts already passed plus those of the part held now: 600 earlier rows and a
    // current part of 120 give 720.
    return static_cast<uint64_t>(m_previousChunkRows + m_currentResultSetSize);
}

Kit::IColumns* KPQResultSet::GetSelectColumns()
{
    m_log->LogFunctionEntrance("Kestova", "KPQResultSet", "GetSelectColumns");
    return &m_view;
}

bool KPQResultSet::Move(Kit::DSIDirection, int64_t) { return DoMoveToNext(); }

void KPQResultSet::DoCloseCursor()
{
    m_log->LogFunctionEntrance("Kestova", "KPQResultSet", "DoCloseCursor");
    // Only a partial result still has rows outstanding on the connection; any other status needs
    // nothing but the release below.
    if (m_result.GetResultStatus() == PGRES_PARTIAL_RESULT) {
        if (m_nextResult != nullptr) {
            // Later statements of the text follow: read the rest so their results are ready.
            while (DoMoveToNext()) {
            }
        } else {
            // Nothing follows on the connection, so the server is asked to stop rather than have
            // the remaining rows read and dropped.
            m_settings->m_pgConnection.Cancel();
        }
    }
    // Assigning an empty holder frees the server result, while the column list stays available
    // after the cursor is closed.
    m_result = KPGResult(nullptr, nullptr);
}

// Rows are advanced by Move through DoMoveToNext, so this override has no row to offer.
bool KPQResultSet::MoveToNextRow() { return false; }

} // namespace Kestova
