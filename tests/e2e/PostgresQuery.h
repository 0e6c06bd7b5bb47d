#pragma once
// What the test server's backing PostgreSQL itself holds, asked through psql with the connection
// string and password file that scripts/testserver-up exports.

#include "OdbcSession.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string>

inline std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The text of one column by the integer key in the first, for every row of a query;
// nullopt for NULL. Empty when psql cannot be run.
inline std::map<long, std::optional<std::string>> PostgresTexts(const std::string& query)
{
    const char* const psqls[] = {"/usr/lib/postgresql/15/bin/psql", "/usr/bin/psql"};
    std::string psql;
    for (const char* candidate : psqls) {
        if (std::FILE* f = std::fopen(candidate, "r")) {
            std::fclose(f);
            psql = candidate;
            break;
        }
    }
    std::map<long, std::optional<std::string>> texts;
    if (psql.empty() || Env("KESTOVA_TEST_PG_CONNINFO").empty()) return texts;
    // Unit and record separators keep any text apart; "t"/"f" in the second field marks NULL.
    const std::string command = "PGOPTIONS='-c DateStyle=ISO -c IntervalStyle=postgres -c TimeZone=UTC' " + psql +
                                " -X -q -A -t -F '\x1f' -R '\x1e' " + ShellQuoted(Env("KESTOVA_TEST_PG_CONNINFO")) +
                                " -c " + ShellQuoted(query);
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return texts;
    std::string output;
    char chunk[65536];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, count);
    pclose(pipe);
    if (!output.empty() && output.back() == '\n') output.pop_back();
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\x1e', start);
        if (end == std::string::npos) end = output.size();
        const std::string record = output.substr(start, end - start);
        start = end + 1;
        const size_t first = record.find('\x1f');
        const size_t second = record.find('\x1f', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const long key = std::stol(record.substr(0, first));
        const bool isNull = record.substr(first + 1, second - first - 1) == "t";
        texts[key] = isNull ? std::nullopt : std::optional<std::string>(record.substr(second + 1));
    }
    return texts;
}
