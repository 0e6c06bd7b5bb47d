#pragma once
// A statement's data engine: prepares query texts into executors and serves the
// catalog tables. The statement creates it on first need; the API layer owns it.
// SQLExecDirect calls SetDirectExecute and then Prepare; SQLPrepare calls Prepare
// alone; catalog functions call MakeNewMetadataResult.

#include "DSIMetadataTypes.h"
#include "IQueryExecutor.h"
#include "IResult.h"
#include "WString.h"

#include <memory>

namespace Kit {

class IDataEngine {
public:
    virtual ~IDataEngine() = default;

    virtual std::unique_ptr<IQueryExecutor> Prepare(const WString& sqlQuery) = 0;
    // The next Prepare is for a direct execution.
    virtual void SetDirectExecute() = 0;
    // The kit is done with an executor that Prepare returned. What the executor holds for its text
    // must go now, as if it were deleted; the engine may keep the object for a later Prepare.
    virtual void ReleaseExecutor(std::unique_ptr<IQueryExecutor>) {}

    // The rows of a catalog table in the ODBC 3 shape of its catalog function.
    // escapeCharacter is the search-pattern escape; filterAsIdentifier is
    // SQL_ATTR_METADATA_ID (arguments are identifiers, not patterns).
    virtual std::unique_ptr<IResult> MakeNewMetadataResult(DSIMetadataTableID tableId,
                                                           const DSIMetadataRestrictions& restrictions,
                                                           const WString& escapeCharacter,
                                                           const WString& identifierQuote,
                                                           bool filterAsIdentifier) = 0;
};

}  // namespace Kit
