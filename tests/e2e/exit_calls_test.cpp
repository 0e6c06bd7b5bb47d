// ODBC calls made while the application exits, from an exit handler or a static object's
// destructor that were registered before the driver was loaded: they work as they do in main,
// the process ends with status 0 (no signal, no sanitizer report), and the server sees the client
// leave. Through unixODBC and iODBC, over a plain and an encrypted session.

#include "OdbcSession.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ExitCase {
    const char* name;
    const char* driverManager;
    const char* mode;  // e2e_exit_app's: "atexit" or "static"
    bool tls;
};

std::ostream& operator<<(std::ostream& out, const ExitCase& c) { return out << c.name; }

const ExitCase kCases[] = {
    {"UnixOdbcExitHandler", KESTOVA_UNIXODBC_LIBRARY, "atexit", false},
    {"UnixOdbcStaticDestructor", KESTOVA_UNIXODBC_LIBRARY, "static", false},
    {"UnixOdbcStaticDestructorOverTls", KESTOVA_UNIXODBC_LIBRARY, "static", true},
    {"IodbcExitHandler", KESTOVA_IODBC_LIBRARY, "atexit", false},
    {"IodbcStaticDestructor", KESTOVA_IODBC_LIBRARY, "static", false},
};

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The messages a test server logged for the session of a label, by name.
std::vector<std::string> SessionMessages(const std::string& logPath, const std::string& label)
{
    std::ifstream log(logPath);
    std::string session;
    std::vector<std::string> messages;
    std::string line;
    while (std::getline(log, line)) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
        if (fields.size() < 2) continue;
        if (fields[1] == "Startup" && std::find(fields.begin(), fields.end(), "client_label=" + label) != fields.end()) {
            session = fields[0];
        }
        if (!session.empty() && fields[0] == session) messages.push_back(fields[1]);
    }
    return messages;
}

class CallsAtExit : public testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override
    {
        if (Env("KESTOVA_TEST_TLS_MESSAGE_LOG").empty() || Env("KESTOVA_TEST_PASSWORD").empty()) {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
    }

    // Runs the application to its end; its status and what it wrote.
    int Run(const ExitCase& c, const std::string& label, std::string& output)
    {
        const std::string connection = "DRIVER={Kestova};Server=" + Env("KESTOVA_TEST_HOST") +
                                       ";Port=" + Env(c.tls ? "KESTOVA_TEST_TLS_PORT" : "KESTOVA_TEST_PORT") +
                                       ";Database=kestova;UID=md5_user;PWD=" + Env("KESTOVA_TEST_PASSWORD") +
                                       ";SSLMode=" + (c.tls ? "require" : "disable") + ";Label=" + label;
        // unixODBC finds the odbc files through ODBCSYSINI (OdbcFiles), iODBC through paths of its own
        const std::string folder = OdbcFolder().Path();
        const std::string iodbcFiles = std::string(c.driverManager) == KESTOVA_IODBC_LIBRARY
                                           ? "ODBCINI=" + Quoted(folder + "/odbc.ini") + " ODBCINSTINI=" +
                                                 Quoted(folder + "/odbcinst.ini") + " "
                                           : "";
        // exec: the status is the application's own, a signal included
        const std::string command = iodbcFiles + "exec " + Quoted(KESTOVA_EXIT_APP) + " " + Quoted(c.driverManager) +
                                    " " + c.mode + " " + Quoted(connection) + " 2>&1";
        FILE* app = popen(command.c_str(), "r");
        if (app == nullptr) return -1;
        char buffer[512];
        size_t read;
        while ((read = fread(buffer, 1, sizeof buffer, app)) > 0) output.append(buffer, read);
        return pclose(app);
    }
};

TEST_P(CallsAtExit, WorkAsInMainAndTheServerSeesTheClientLeave)
{
    const ExitCase& c = GetParam();
    const std::string label = std::string("exit-") + c.name + "-" + std::to_string(getpid());
    std::string output;
    const int status = Run(c, label, output);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status) << ":\n" << output;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ":\n" << output;

    // The server logs the goodbye when it reads it, a moment after the client sent it.
    std::vector<std::string> messages;
    for (int i = 0; i < 100 && (messages.empty() || messages.back() != "Terminate"); ++i) {
        usleep(50 * 1000);
        messages = SessionMessages(Env(c.tls ? "KESTOVA_TEST_TLS_MESSAGE_LOG" : "KESTOVA_TEST_MESSAGE_LOG"), label);
    }
    ASSERT_FALSE(messages.empty()) << "no session labelled " << label;
    EXPECT_EQ("Terminate", messages.back());
}

INSTANTIATE_TEST_SUITE_P(Applications, CallsAtExit, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

} // namespace
