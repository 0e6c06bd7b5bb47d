/*
 * Supplies one SQL script that teaches PostgreSQL the date, interval, null and string functions of
 * the dialect. Its statements only create what is absent or replace what is there, so the script
 * can run again on a database that already has them. Order matters inside it: the schema comes
 * first, and the timestamp forms of timestampadd and timestampdiff come before the date and
 * timestamptz forms that call them, because PostgreSQL checks the body of an SQL function when it
 * creates it.
 */
#include "ScalarFunctions.h"

namespace testserver {

// Date parts are generated by a loop, one overload for each argument type, and %L quotes the body.
// Seconds are floored because the integer cast rounds: 59.7 would become 60. For week, 1 January
// 2025 is a Wednesday (dow 3), so Saturday the 4th gives floor((4 + 3 - 1) / 7) + 1 = 1 and Sunday
// the 5th gives floor(7 / 7) + 1 = 2.
const char* scalarFunctionsSql() {
    // An interval name that no CASE branch lists yields null from both timestamp functions.
    // Differences are cut toward zero, so 90 minutes are 1 hour and -90 minutes are -1; months
    // come from age(), so 15 January to 14 March is 1. The timestamptz forms are STABLE, not
    // IMMUTABLE, since their casts depend on the session's time zone. The second argument of
    // current_setting makes an unset name null instead of an error.
    return R"sql(
CREATE SCHEMA IF NOT EXISTS k_catalog;

-- Date and time parts as integers, for dates, timestamps with and without time zone and, for the
-- parts of a day, times. WEEK counts weeks that start on Sunday, the one with January 1 first.
DO $$
DECLARE
  part record;
  arg text;
BEGIN
  FOR part IN SELECT * FROM (VALUES
      ('year', 'extract(year FROM $1)', false),
      ('quarter', 'extract(quarter FROM $1)', false),
      ('month', 'extract(month FROM $1)', false),
      ('week', 'floor((extract(doy FROM $1) + extract(dow FROM date_trunc(''year'', $1)) - 1) / 7) + 1', false),
      ('dayofmonth', 'extract(day FROM $1)', false),
      ('dayofweek', 'extract(dow FROM $1) + 1', false),
      ('dayofyear', 'extract(doy FROM $1)', false),
      ('hour', 'extract(hour FROM $1)', true),
      ('minute', 'extract(minute FROM $1)', true),
      ('second', 'floor(extract(second FROM $1))', true)) AS p(name, body, of_time)
  LOOP
    FOREACH arg IN ARRAY CASE WHEN part.of_time THEN ARRAY['date', 'timestamp', 'timestamptz', 'time', 'timetz']
                              ELSE ARRAY['date', 'timestamp', 'timestamptz'] END
    LOOP
      EXECUTE format('CREATE OR REPLACE FUNCTION k_catalog.%I(%s) RETURNS integer LANGUAGE sql STABLE AS %L',
                     part.name, arg, 'SELECT (' || part.body || ')::integer');
    END LOOP;
  END LOOP;
END
$$;

-- TIMESTAMPADD and TIMESTAMPDIFF take the interval as its ODBC name (SQL_TSI_DAY ...), which the
-- server turns into text before PostgreSQL sees it. Fractions of a second count in billionths.
CREATE OR REPLACE FUNCTION k_catalog.timestampadd(unit text, amount bigint, stamp timestamp)
RETURNS timestamp LANGUAGE sql IMMUTABLE AS $$
  SELECT stamp + CASE upper(unit)
    WHEN 'SQL_TSI_FRAC_SECOND' THEN amount / 1000.0 * interval '1 microsecond'
    WHEN 'SQL_TSI_SECOND' THEN amount * interval '1 second'
    WHEN 'SQL_TSI_MINUTE' THEN amount * interval '1 minute'
    WHEN 'SQL_TSI_HOUR' THEN amount * interval '1 hour'
    WHEN 'SQL_TSI_DAY' THEN amount * interval '1 day'
    WHEN 'SQL_TSI_WEEK' THEN amount * interval '1 week'
    WHEN 'SQL_TSI_MONTH' THEN amount * interval '1 month'
    WHEN 'SQL_TSI_QUARTER' THEN amount * interval '3 months'
    WHEN 'SQL_TSI_YEAR' THEN amount * interval '1 year'
  END
$$;
CREATE OR REPLACE FUNCTION k_catalog.timestampadd(unit text, amount bigint, stamp date)
RETURNS timestamp LANGUAGE sql IMMUTABLE AS $$ SELECT k_catalog.timestampadd(unit, amount, stamp::timestamp) $$;
CREATE OR REPLACE FUNCTION k_catalog.timestampadd(unit text, amount bigint, stamp timestamptz)
RETURNS timestamptz LANGUAGE sql STABLE AS $$
  SELECT k_catalog.timestampadd(unit, amount, stamp::timestamp)::timestamptz
$$;

-- Whole intervals from the first stamp to the second.
CREATE OR REPLACE FUNCTION k_catalog.timestampdiff(unit text, from_stamp timestamp, to_stamp timestamp)
RETURNS bigint LANGUAGE sql IMMUTABLE AS $$
  SELECT trunc(CASE upper(unit)
    WHEN 'SQL_TSI_FRAC_SECOND' THEN extract(epoch FROM to_stamp - from_stamp) * 1000000000
    WHEN 'SQL_TSI_SECOND' THEN extract(epoch FROM to_stamp - from_stamp)
    WHEN 'SQL_TSI_MINUTE' THEN extract(epoch FROM to_stamp - from_stamp) / 60
    WHEN 'SQL_TSI_HOUR' THEN extract(epoch FROM to_stamp - from_stamp) / 3600
    WHEN 'SQL_TSI_DAY' THEN extract(epoch FROM to_stamp - from_stamp) / 86400
    WHEN 'SQL_TSI_WEEK' THEN extract(epoch FROM to_stamp - from_stamp) / 604800
    WHEN 'SQL_TSI_MONTH' THEN extract(year FROM age(to_stamp, from_stamp)) * 12 + extract(month FROM age(to_stamp, from_stamp))
    WHEN 'SQL_TSI_QUARTER' THEN (extract(year FROM age(to_stamp, from_stamp)) * 12 + extract(month FROM age(to_stamp, from_stamp))) / 3
    WHEN 'SQL_TSI_YEAR' THEN extract(year FROM age(to_stamp, from_stamp))
  END)::bigint
$$;
CREATE OR REPLACE FUNCTION k_catalog.timestampdiff(unit text, from_stamp timestamptz, to_stamp timestamptz)
RETURNS bigint LANGUAGE sql STABLE AS $$
  SELECT k_catalog.timestampdiff(unit, from_stamp::timestamp, to_stamp::timestamp)
$$;

CREATE OR REPLACE FUNCTION k_catalog.ifnull(value anycompatible, fallback anycompatible)
RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(value, fallback) $$;

-- ODBC's INSERT: length characters from start replaced by the second string.
CREATE OR REPLACE FUNCTION k_catalog.insert(text, integer, integer, text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT overlay($1 PLACING $4 FROM $2 FOR $3) $$;

-- The login's database and user, which each session sets when it starts.
CREATE OR REPLACE FUNCTION k_catalog.dbname() RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT current_setting('kestova.login_database', true)::varchar
$$;
CREATE OR REPLACE FUNCTION k_catalog."user"() RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT current_setting('kestova.login_user', true)::varchar
$$;
)sql";
}

}  // namespace testserver
