// Records the seeds of the protocol fuzz targets from sessions with a real
// server, the test server of scripts/testserver-up: each seed is what the
// server sent while this client, through a recording relay, logged in or ran
// one session path exactly as the fuzz target runs it.
//
//   record_corpus CORPUS_FOLDER
// with KESTOVA_TEST_HOST, KESTOVA_TEST_PORT, KESTOVA_TEST_LB_PORT and
// KESTOVA_TEST_PASSWORD set. scripts/fuzz record runs it.

#include "CopyLocalClient.h"
#include "FuzzWorkspace.h"
#include "RecordingRelay.h"
#include "SessionClient.h"
#include "libpq-int.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
    {
        std::fprintf(stderr, "record_corpus: %s is not set (scripts/testserver-up)\n", name);
        std::exit(2);
    }
    return value;
}

void writeSeed(const fs::path& file, const std::string& header, const std::string& stream)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << header << stream;
    std::printf("%s: %zu bytes\n", file.c_str(), header.size() + stream.size());
}

pg_conn* connectThrough(const RecordingRelay& relay, const char* user, const char* password, const char* sslmode)
{
    const std::string port = std::to_string(relay.port());
    pg_conn* conn = PQcreateConn("127.0.0.1", port.c_str(), nullptr, nullptr, "kestova", user, password, sslmode);
    PQsetClientType(conn, CLIENT_TYPE_BUFFER_LIMITED);
    PQloginConn(conn);
    return conn;
}

struct LoginSeed
{
    const char* name;
    uint8_t settings;  // as fuzz_login reads them
    const char* user;
    bool withPassword;
};

// sslmode disable is 0, prefer 2; 4 asks for load balancing; 8 means no password.
const LoginSeed kLoginSeeds[] = {
    {"trust", 0, "trust_user", false},      {"cleartext", 0, "clear_user", true},
    {"crypt", 0, "crypt_user", true},       {"md5", 0, "md5_user", true},
    {"sha512", 0x10, "sha_user", true},     {"expiring", 0x20, "expiring_user", true},
    {"expired", 0, "expired_user", true},   {"wrong-password", 0, "md5_user", false},
    {"ssl-refused", 2, "trust_user", false}, {"load-balanced", 4, "trust_user", false},
};

void recordLogin(const fs::path& corpus, const LoginSeed& seed)
{
    const bool balanced = (seed.settings & 4) != 0;
    RecordingRelay relay(env("KESTOVA_TEST_HOST"), env(balanced ? "KESTOVA_TEST_LB_PORT" : "KESTOVA_TEST_PORT"));
    const std::string password = seed.withPassword ? env("KESTOVA_TEST_PASSWORD") : "wrong";
    pg_conn* conn = PQcreateConn("127.0.0.1", std::to_string(relay.port()).c_str(), nullptr, nullptr, "kestova",
                                 seed.user, password.c_str(), (seed.settings & 3) == 2 ? "prefer" : "disable");
    PQsetConnectionLoadBalancing(conn, balanced);
    if (PQloginConn(conn))
        PQclear(PQexec(conn, "select 1"));
    PQfinish(conn);
    writeSeed(corpus / "login" / ("seed-" + std::string(seed.name)), std::string(1, static_cast<char>(seed.settings)),
              relay.finish());
}

// The table the session paths read and load, with five rows.
void createTable(pg_conn* conn)
{
    PQclear(PQexec(conn, "CREATE TEMP TABLE fuzz (a int, b text); "
                         "INSERT INTO fuzz VALUES (1, 'one'), (2, 'two'), (3, NULL), (4, 'four'), (5, 'five')"));
}

const char* const kPathNames[] = {"idle", "exec", "driver-query", "row-limited", "prepared", "copy-files",
                                  "copy-stream"};

void recordSession(const fs::path& corpus, uint8_t path)
{
    RecordingRelay relay(env("KESTOVA_TEST_HOST"), env("KESTOVA_TEST_PORT"));
    pg_conn* conn = connectThrough(relay, "trust_user", "", "disable");
    createTable(conn);
    const size_t sessionStart = relay.recordedSize();
    const uint8_t version = static_cast<uint8_t>(conn->protocolVersion - 0x30000);
    fuzz::RunSessionPath(conn, path);
    PQfinish(conn);
    const std::string stream = relay.finish().substr(sessionStart);
    const std::string name = kPathNames[path & 7];
    writeSeed(corpus / "session" / ("seed-" + name), std::string{static_cast<char>(version), static_cast<char>(path)},
              stream);
    if (path == fuzz::CopyFiles || path == fuzz::CopyStream)
    {
        const std::string statement = path == fuzz::CopyFiles ? fuzz::kCopyFilesStatement : "";
        writeSeed(corpus / "copy_local_messages" / ("seed-" + name), statement + std::string(1, '\0'), stream);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: record_corpus CORPUS_FOLDER\n");
        return 2;
    }
    const fs::path corpus = fs::absolute(argv[1]);
    // Loads read "in.txt" from the current folder, as the fuzz target does.
    fuzz::PrepareWorkspace();
    fuzz::PrepareCopyLocalFiles();
    for (const LoginSeed& seed : kLoginSeeds)
        recordLogin(corpus, seed);
    for (uint8_t path = 0; path < fuzz::SessionPathCount; ++path)
        recordSession(corpus, path == fuzz::RowLimited ? static_cast<uint8_t>(path | 0x10) : path);
    return 0;
}
