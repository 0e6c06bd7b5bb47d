#pragma once

#include "DSISimpleResultSet.h"
#include "EncodingType.h"
#include "KBaseResultSet.h"
#include "KColumnList.h"
#include "KColumnView.h"

#include <cstdint>
#include <memory>

namespace Kestova {

class KPGDescribeResult;

// The rows of a statement that returns them: columns from the server's row description, cells
// converted straight from the text of the part held now.
class KPQResultSet : public Kit::DSISimpleResultSet, public KBaseResultSet {
public:
    explicit KPQResultSet(Kit::IStatement* statement);
    ~KPQResultSet() override;

    // Back to the state of a new result set: the server result released, no columns, outside any
    // chain.
    void Clear() noexcept;
    // Takes the server result over (result is left empty) and restarts the row counters; with
    // setupColumns the columns come from the result itself.
    void Initialize(KPGResult& result, bool setupColumns);
    // Takes the column list of a description, the connection's last one when the server described
    // the same columns; once per result set.
    void SetupColumns(const KPGDescribeResult& description);
    // target becomes text decoded with encoding, or "" when text is null.
    static void SetNameWithEncoding(Kit::WString& target, const char* text, Kit::EncodingType encoding);

    bool RetrieveData(uint16_t column, Kit::SqlData* data, int64_t offset, int64_t maxSize) override;
    // True once every row has arrived.
    bool HasRowCount() override;
    uint64_t GetRowCount() override;
    Kit::IColumns* GetSelectColumns() override;
    // Always the next row, whatever is asked.
    bool Move(Kit::DSIDirection direction, int64_t offset) override;

protected:
    void DoCloseCursor() override;
    bool MoveToNextRow() override;

private:
    void BuildColumns(const KPGDescribeResult& description, KColumnList& columns) const;

    // Empty until the columns are set up.
    std::shared_ptr<KColumnList> m_columns;
    // What the kit sees of them.
    KColumnView m_view;
};

} // namespace Kestova
