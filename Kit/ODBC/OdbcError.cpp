/*
 * Wraps a diagnostic state and a literal text in an ErrorException and throws it.
 */
#include "OdbcError.h"

namespace Kit {

void ThrowOdbcError(DiagState state, const char* text) { throw ErrorException(false, state, 0, WString(text)); }

}  // namespace Kit
