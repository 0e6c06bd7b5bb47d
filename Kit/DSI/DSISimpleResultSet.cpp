/*
 * Turns each move into one MoveToNextRow, whatever direction and offset were asked for.
 */
#include "DSISimpleResultSet.h"

namespace Kit {

bool DSISimpleResultSet::Move(DSIDirection, std::int64_t)
{
    return MoveToNextRow();
}

}  // namespace Kit
