// An application that leaves its last ODBC calls to the end of the process, as POCO's Data
// library does: it connects in main, and reads an attribute, frees its statement, disconnects and
// frees its handles either in an exit handler registered before the driver manager was loaded
// ("atexit"), or in the destructor of a static object built before it ("static"). The driver is
// loaded after both, so its library's own static objects would be destroyed before those calls.
// Exits 0 only when every call succeeded.
//
// Usage: e2e_exit_app <driver manager library> atexit|static <connection string>

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The driver manager's entry points, found with dlsym: the driver manager is loaded late.
struct Api {
    decltype(&SQLAllocHandle) allocHandle;
    decltype(&SQLSetEnvAttr) setEnvAttr;
    decltype(&SQLDriverConnect) driverConnect;
    decltype(&SQLExecDirect) execDirect;
    decltype(&SQLFetch) fetch;
    decltype(&SQLCloseCursor) closeCursor;
    decltype(&SQLGetConnectAttr) getConnectAttr;
    decltype(&SQLDisconnect) disconnect;
    decltype(&SQLFreeHandle) freeHandle;
};

Api api;
SQLHENV env = SQL_NULL_HENV;
SQLHDBC dbc = SQL_NULL_HDBC;
SQLHSTMT stmt = SQL_NULL_HSTMT;

// In an exit handler the process may not call exit again.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "e2e_exit_app: %s\n", what);
    std::fflush(stderr);
    _exit(3);
}

void Check(const char* call, SQLRETURN rc)
{
    if (!SQL_SUCCEEDED(rc)) Fail(call);
}

template <typename F>
void Find(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    if (function == nullptr) Fail(name);
}

void LoadDriverManager(const char* path)
{
    void* library = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) Fail(dlerror());
    Find(library, "SQLAllocHandle", api.allocHandle);
    Find(library, "SQLSetEnvAttr", api.setEnvAttr);
    Find(library, "SQLDriverConnect", api.driverConnect);
    Find(library, "SQLExecDirect", api.execDirect);
    Find(library, "SQLFetch", api.fetch);
    Find(library, "SQLCloseCursor", api.closeCursor);
    Find(library, "SQLGetConnectAttr", api.getConnectAttr);
    Find(library, "SQLDisconnect", api.disconnect);
    Find(library, "SQLFreeHandle", api.freeHandle);
}

void Connect(const char* connectionString)
{
    Check("SQLAllocHandle(ENV)", api.allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
    Check("SQLSetEnvAttr", api.setEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
    Check("SQLAllocHandle(DBC)", api.allocHandle(SQL_HANDLE_DBC, env, &dbc));
    Check("SQLDriverConnect",
          api.driverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString)), SQL_NTS,
                            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    Check("SQLAllocHandle(STMT)", api.allocHandle(SQL_HANDLE_STMT, dbc, &stmt));
    char query[] = "SELECT 1";
    Check("SQLExecDirect", api.execDirect(stmt, reinterpret_cast<SQLCHAR*>(query), SQL_NTS));
    Check("SQLFetch", api.fetch(stmt));
    Check("SQLCloseCursor", api.closeCursor(stmt));
}

void EndSession()
{
    SQLUINTEGER autocommit = SQL_AUTOCOMMIT_OFF;
    Check("SQLGetConnectAttr", api.getConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr));
    if (autocommit != SQL_AUTOCOMMIT_ON) Fail("SQLGetConnectAttr: autocommit is off");
    Check("SQLFreeHandle(STMT)", api.freeHandle(SQL_HANDLE_STMT, stmt));
    Check("SQLDisconnect", api.disconnect(dbc));
    Check("SQLFreeHandle(DBC)", api.freeHandle(SQL_HANDLE_DBC, dbc));
    Check("SQLFreeHandle(ENV)", api.freeHandle(SQL_HANDLE_ENV, env));
}

// POCO's shape: a session object of static storage, closed by its destructor.
struct StaticSession {
    bool open = false;
    ~StaticSession()
    {
        if (open) EndSession();
    }
};

StaticSession staticSession;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) Fail("usage: e2e_exit_app <driver manager library> atexit|static <connection string>");
    if (std::strcmp(argv[2], "atexit") == 0) {
        if (std::atexit(EndSession) != 0) Fail("atexit");
    } else {
        staticSession.open = true;
    }
    LoadDriverManager(argv[1]);
    Connect(argv[3]);
    return 0;
}
