#pragma once

namespace testserver {

// SQL that creates (or replaces) the scalar functions of the server's dialect that PostgreSQL
// lacks (YEAR, DAYOFWEEK, TIMESTAMPADD, IFNULL, DBNAME ...) in the schema k_catalog, which every
// session has on its search path.
const char* scalarFunctionsSql();

}  // namespace testserver
