#pragma once

namespace testserver {

// SQL that creates (or replaces) the system catalog relations the driver's catalog functions
// read, as views over PostgreSQL's catalog in the schemas k_catalog and k_internal.
const char* catalogViewsSql();

}  // namespace testserver
