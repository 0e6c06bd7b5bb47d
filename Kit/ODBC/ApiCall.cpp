/*
 * Settles a call's final return code and records it in the diagnostics.
 */
#include "ApiCall.h"

namespace Kit {

SQLRETURN FinishCall(Diagnostics& diag, SQLRETURN rc) {
  if (rc == SQL_SUCCESS && diag.Count() > 0 && diag.HasWarnings()) rc = SQL_SUCCESS_WITH_INFO;
  diag.returnCode = rc;
  return rc;
}

}  // namespace Kit
