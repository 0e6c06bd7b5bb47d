/*
 * Supplies the SQL script that presents PostgreSQL's own catalog as the system relations an ODBC
 * driver queries. Helper functions turn a PostgreSQL type and its modifier into a numeric type id,
 * and that id into a size, decimal digits and a buffer length. A constant list of types adds names
 * and ODBC codes, and the views for columns and procedure parameters join it with pg_attribute and
 * pg_proc. Order inside the script matters: functions and views come after the ones they use,
 * since PostgreSQL resolves those names at creation. Only definitions are stored, so the relations
 * follow the catalog as it is when queried.
 */
#include "CatalogViews.h"

namespace testserver {

// The text is a string literal: it lives as long as the program and the caller must not free it.
// It holds many statements, so it has to go through PostgreSQL's simple query protocol; a prepared
// or parameterised call accepts just one. Running it again on the same database works as long as a
// view keeps its existing columns: CREATE OR REPLACE VIEW can append columns at the end, but fails
// if one is renamed, reordered, retyped or removed. A new type id needs a row in k_catalog.types,
// because the inner joins on type_id drop columns and parameters whose id has none.
const char* catalogViewsSql() {
    // The raw literal passes the backslash in 'pg\_%' on unchanged, so LIKE matches a real
    // underscore. Worked sizes: VARCHAR(20) has modifier 24, giving size 20. NUMERIC(10,2) has
    // modifier 655366; less 4 that is 655362, whose high half is precision 10 and low half scale
    // 2, with buffer length 12. A DATE has ODBC type 9 and subtype 91, so odbc_columns reports
    // data_type 91, sql_type_id 9 and sql_datetime_sub 1. A PostgreSQL type the mapping doesn't
    // list, such as uuid, becomes type 9 and shows as varchar of size 65000.
    return R"sql(
-- The system catalog relations the driver's catalog functions read, as views over PostgreSQL's
-- own catalog. The names used unqualified live in k_catalog, which every session has on its
-- search path. Run as one transaction under an advisory lock, since several servers may start
-- on one database together.

CREATE SCHEMA IF NOT EXISTS k_catalog;
CREATE SCHEMA IF NOT EXISTS k_internal;

-- The Kestova type of a PostgreSQL type: the two bytea domains first, then the base types as the
-- server maps them on the wire.
CREATE OR REPLACE FUNCTION k_internal.type_id(pg_type oid) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE
    WHEN pg_type = 'public."binary"'::regtype THEN 117
    WHEN pg_type = 'public."long_varbinary"'::regtype THEN 116
    ELSE CASE format_type(pg_type, NULL)
      WHEN 'boolean' THEN 5
      WHEN 'smallint' THEN 6 WHEN 'integer' THEN 6 WHEN 'bigint' THEN 6 WHEN 'oid' THEN 6
      WHEN 'real' THEN 7 WHEN 'double precision' THEN 7
      WHEN 'character' THEN 8 WHEN '"char"' THEN 8
      WHEN 'date' THEN 10
      WHEN 'time without time zone' THEN 11
      WHEN 'timestamp without time zone' THEN 12
      WHEN 'timestamp with time zone' THEN 13
      WHEN 'interval' THEN 14
      WHEN 'time with time zone' THEN 15
      WHEN 'numeric' THEN 16
      WHEN 'bytea' THEN 17
      WHEN 'text' THEN 115
      ELSE 9
    END
  END
$$;

-- The Kestova type of a column's PostgreSQL type with its modifier: an interval of year and month
-- fields only is the year-to-month interval.
CREATE OR REPLACE FUNCTION k_internal.column_type_id(pg_type oid, typmod integer) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE
    WHEN pg_type = 'interval'::regtype AND typmod >= 0 AND ((typmod >> 16) & 32767) & ~6 = 0 THEN 114
    ELSE k_internal.type_id(pg_type)
  END
$$;

-- The server's types with their ODBC codes: date-times are type 9 and intervals type 10, with
-- the concise code as subtype.
CREATE OR REPLACE VIEW k_catalog.types AS
SELECT * FROM (VALUES
  (5, 'boolean'::varchar, -7, 0, 1, NULL::varchar, NULL::integer, NULL::integer),
  (6, 'int', -5, 0, 19, NULL, 0, 0),
  (7, 'float', 8, 0, 15, NULL, NULL, NULL),
  (8, 'char', 1, 0, 65000, 'max length', NULL, NULL),
  (9, 'varchar', 12, 0, 65000, 'max length', NULL, NULL),
  (10, 'date', 9, 91, 10, NULL, NULL, NULL),
  (11, 'time', 9, 92, 15, NULL, 0, 6),
  (12, 'timestamp', 9, 93, 26, NULL, 0, 6),
  (13, 'timestamptz', 9, 93, 32, NULL, 0, 6),
  (14, 'interval day to second', 10, 110, 25, NULL, 0, 6),
  (15, 'timetz', 9, 92, 21, NULL, 0, 6),
  (16, 'numeric', 2, 0, 1024, 'precision,scale', 0, 1024),
  (17, 'varbinary', -3, 0, 65000, 'max length', NULL, NULL),
  (114, 'interval year to month', 10, 107, 10, NULL, NULL, NULL),
  (115, 'long varchar', -1, 0, 32000000, 'max length', NULL, NULL),
  (116, 'long varbinary', -4, 0, 32000000, 'max length', NULL, NULL),
  (117, 'binary', -2, 0, 65000, 'max length', NULL, NULL)
) AS t(type_id, type_name, odbc_type, odbc_subtype, column_size, creation_parameters, min_scale, max_scale);

-- Schemas the applications see: neither PostgreSQL's own nor the server's internal one.
CREATE OR REPLACE VIEW k_internal.ks_schemata AS
SELECT n.oid AS schema_id, n.nspname AS name, pg_get_userbyid(n.nspowner)::varchar AS owner
FROM pg_namespace n
WHERE n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema';

-- Tables and views; the server's catalog views are its system tables.
CREATE OR REPLACE VIEW k_catalog.all_tables AS
SELECT n.nspname::varchar AS schema_name, c.relname::varchar AS table_name,
       CASE WHEN n.nspname IN ('k_catalog', 'k_internal') THEN 'SYSTEM TABLE'
            WHEN c.relpersistence = 't' THEN 'LOCAL TEMPORARY'
            WHEN c.relkind IN ('v', 'm') THEN 'VIEW'
            ELSE 'TABLE' END::varchar AS table_type,
       obj_description(c.oid, 'pg_class')::varchar AS remarks, c.oid AS table_id
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE c.relkind IN ('r', 'p', 'v', 'm') AND n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema';

CREATE OR REPLACE VIEW k_catalog.ks_tables AS
SELECT c.oid, n.nspname::varchar AS schema_name, c.relname::varchar AS relname
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE c.relkind IN ('r', 'p', 'v', 'm') AND n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema';

CREATE OR REPLACE VIEW k_catalog.ks_columns AS
SELECT a.attrelid AS oid, a.attname::varchar AS attname, a.attnum
FROM pg_attribute a
WHERE a.attnum > 0 AND NOT a.attisdropped;

-- One row per privilege a grantee holds on a table; privileges above 65536 can be granted on.
CREATE OR REPLACE VIEW k_catalog.ks_grants AS
SELECT c.oid AS object_id, n.nspname::varchar AS table_schema, c.relname::varchar AS table_name,
       pg_get_userbyid(g.grantor)::varchar AS grantor,
       CASE WHEN g.grantee = 0 THEN 'public' ELSE pg_get_userbyid(g.grantee) END::varchar AS grantee,
       g.privilege_type::varchar AS privileges_description,
       CASE WHEN g.is_grantable THEN 131072 ELSE 1 END AS privileges
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace,
     aclexplode(coalesce(c.relacl, acldefault('r', c.relowner))) g
WHERE c.relkind IN ('r', 'p', 'v', 'm') AND n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema';

-- The sizes of a column or parameter of a Kestova type with a PostgreSQL type modifier (-1: none).
CREATE OR REPLACE FUNCTION k_internal.column_size(kestova_type integer, typmod integer) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE
    WHEN kestova_type IN (8, 9, 17, 117) AND typmod >= 4 THEN typmod - 4
    WHEN kestova_type = 16 AND typmod >= 4 THEN ((typmod - 4) >> 16) & 65535
    ELSE (SELECT t.column_size FROM k_catalog.types t WHERE t.type_id = kestova_type)
  END
$$;

CREATE OR REPLACE FUNCTION k_internal.decimal_digits(kestova_type integer, typmod integer) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN kestova_type = 6 THEN 0
    WHEN kestova_type = 16 THEN CASE WHEN typmod >= 4 THEN (typmod - 4) & 65535 ELSE 0 END
    WHEN kestova_type IN (11, 12, 13, 14, 15) THEN CASE WHEN typmod >= 0 THEN typmod & 65535 ELSE 6 END
  END
$$;

CREATE OR REPLACE FUNCTION k_internal.buffer_length(kestova_type integer, size integer) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE kestova_type
    WHEN 5 THEN 1 WHEN 6 THEN 8 WHEN 7 THEN 8 WHEN 10 THEN 6 WHEN 11 THEN 6 WHEN 15 THEN 6
    WHEN 12 THEN 16 WHEN 13 THEN 16 WHEN 14 THEN 34 WHEN 114 THEN 34 WHEN 16 THEN size + 2
    ELSE size
  END
$$;

-- Columns with their ODBC descriptions: date-times and intervals by their concise code, with
-- the verbose code and the subcode beside it.
CREATE OR REPLACE VIEW k_catalog.odbc_columns AS
SELECT n.nspname::varchar AS schema_name, c.relname::varchar AS table_name, a.attname::varchar AS column_name,
       CASE WHEN t.odbc_subtype <> 0 THEN t.odbc_subtype ELSE t.odbc_type END AS data_type,
       t.type_name AS data_type_name,
       k_internal.column_size(t.type_id, a.atttypmod) AS column_size,
       k_internal.buffer_length(t.type_id, k_internal.column_size(t.type_id, a.atttypmod)) AS buffer_length,
       k_internal.decimal_digits(t.type_id, a.atttypmod) AS decimal_digits,
       CASE WHEN t.type_id IN (6, 7, 16) THEN 10 END AS num_prec_radix,
       CASE WHEN a.attnotnull THEN 0 ELSE 1 END AS nullable,
       col_description(c.oid, a.attnum)::varchar AS remarks,
       pg_get_expr(d.adbin, d.adrelid)::varchar AS column_default,
       t.odbc_type AS sql_type_id,
       CASE WHEN t.odbc_type = 9 THEN t.odbc_subtype - 90 WHEN t.odbc_type = 10 THEN t.odbc_subtype - 100 END
         AS sql_datetime_sub,
       CASE WHEN t.type_id IN (8, 9, 17, 115, 116, 117) THEN k_internal.column_size(t.type_id, a.atttypmod) END
         AS char_octet_length,
       row_number() OVER (PARTITION BY c.oid ORDER BY a.attnum) AS ordinal_position,
       CASE WHEN a.attnotnull THEN 'NO' ELSE 'YES' END::varchar AS is_nullable
FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN k_catalog.types t ON t.type_id = k_internal.column_type_id(a.atttypid, a.atttypmod)
LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'p', 'v', 'm')
  AND n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema';

CREATE OR REPLACE VIEW k_catalog.primary_keys AS
SELECT n.nspname::varchar AS table_schema, c.relname::varchar AS table_name, a.attname::varchar AS column_name,
       k.position::integer AS ordinal_position, con.conname::varchar AS constraint_name
FROM pg_constraint con
JOIN pg_class c ON c.oid = con.conrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
CROSS JOIN LATERAL unnest(con.conkey) WITH ORDINALITY AS k(attnum, position)
JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum
WHERE con.contype = 'p';

CREATE OR REPLACE VIEW k_catalog.foreign_keys AS
SELECT n.nspname::varchar AS table_schema, c.relname::varchar AS table_name, a.attname::varchar AS column_name,
       con.conname::varchar AS constraint_name, k.position::integer AS ordinal_position,
       rn.nspname::varchar AS reference_table_schema, rc.relname::varchar AS reference_table_name,
       ra.attname::varchar AS reference_column_name
FROM pg_constraint con
JOIN pg_class c ON c.oid = con.conrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_class rc ON rc.oid = con.confrelid
JOIN pg_namespace rn ON rn.oid = rc.relnamespace
CROSS JOIN LATERAL unnest(con.conkey, con.confkey) WITH ORDINALITY AS k(attnum, refnum, position)
JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum
JOIN pg_attribute ra ON ra.attrelid = rc.oid AND ra.attnum = k.refnum
WHERE con.contype = 'f';

CREATE OR REPLACE VIEW k_catalog.user_functions AS
SELECT n.nspname::varchar AS schema_name, p.proname::varchar AS function_name,
       pg_get_function_result(p.oid)::varchar AS function_return_type,
       pg_get_function_arguments(p.oid)::varchar AS function_argument_type,
       p.prosrc::varchar AS function_definition
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
WHERE p.prokind IN ('f', 'p') AND n.nspname NOT LIKE 'pg\_%'
  AND n.nspname NOT IN ('information_schema', 'k_catalog', 'k_internal');

-- Parameters and results of functions: input 1, in-out 2, result column 3, output 4, return 5.
CREATE OR REPLACE VIEW k_internal.odbc_procedure_columns AS
SELECT n.nspname::varchar AS proc_schema, p.proname::varchar AS proc_name,
       coalesce(arg.name, '')::varchar AS column_name,
       CASE arg.mode WHEN 'i' THEN 1 WHEN 'b' THEN 2 WHEN 't' THEN 3 WHEN 'o' THEN 4 ELSE 1 END AS column_type,
       CASE WHEN t.odbc_subtype <> 0 THEN t.odbc_subtype ELSE t.odbc_type END AS data_type,
       t.type_name, t.column_size,
       k_internal.buffer_length(t.type_id, t.column_size) AS buffer_length,
       k_internal.decimal_digits(t.type_id, -1) AS decimal_digits,
       CASE WHEN t.type_id IN (6, 7, 16) THEN 10 END AS num_prec_radix,
       1 AS nullable, NULL::varchar AS remarks, NULL::varchar AS column_def,
       t.odbc_type AS sql_data_type,
       CASE WHEN t.odbc_type = 9 THEN t.odbc_subtype - 90 WHEN t.odbc_type = 10 THEN t.odbc_subtype - 100 END
         AS sql_datetime_sub,
       CASE WHEN t.type_id IN (8, 9, 17, 115, 116, 117) THEN t.column_size END AS char_octet_length,
       arg.position::integer AS ordinal_position, 'YES'::varchar AS is_nullable
FROM pg_proc p
JOIN pg_namespace n ON n.oid = p.pronamespace
CROSS JOIN LATERAL unnest(coalesce(p.proallargtypes, p.proargtypes::oid[]),
                          coalesce(p.proargmodes, array_fill('i'::"char", ARRAY[p.pronargs])),
                          coalesce(p.proargnames, array_fill(''::text, ARRAY[p.pronargs])))
  WITH ORDINALITY AS arg(type, mode, name, position)
JOIN k_catalog.types t ON t.type_id = k_internal.type_id(arg.type)
WHERE p.prokind IN ('f', 'p') AND n.nspname NOT LIKE 'pg\_%'
  AND n.nspname NOT IN ('information_schema', 'k_catalog', 'k_internal');
)sql";
}

}  // namespace testserver
