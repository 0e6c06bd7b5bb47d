#pragma once
// Base of a forward-only result set: a driver supplies the columns, the row
// movement and the cells.

#include "IResult.h"

namespace Kit {

class DSISimpleResultSet : public IResult {
public:
    DSIResultType GetResultType() override { return DSI_RESULT_SET; }
    // Forward only: every move goes to the next row.
    bool Move(DSIDirection direction, std::int64_t offset) override;
    void CloseCursor() override { DoCloseCursor(); }

protected:
    virtual bool MoveToNextRow() = 0;
    virtual void DoCloseCursor() = 0;
};

}  // namespace Kit
