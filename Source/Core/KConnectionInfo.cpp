#include "KConnection.h"

namespace Kestova {

// The information properties (SQLGetInfo answers) the driver fixes for every connection; until
// they are filled in, the kit's defaults answer.
void KConnection::SetConnectionPropertyValues() {}

} // namespace Kestova
