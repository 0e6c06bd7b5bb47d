/*
 * Runs the driver registration tool as a child process and checks its exit code, its exact output
 * and the odbcinst.ini files it leaves behind. The fixture points the environment at files in a
 * temporary folder, and the child inherits those settings. The cases expect exit code 0 for
 * success, 1 for a wrong command line and 2 when nothing could be added or removed.
 */
#include "../kit/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ToolRun {
    int exitCode;
    std::string output;
};

// The tool's system and user odbcinst.ini are files of a temporary folder. Both exist before
// the tool runs: iODBC's installer writes the machine's own file when a named one cannot be
// created.
class DriverRegisterTest : public ::testing::Test {
protected:
    // The command goes through the shell, which splits the arguments at spaces, so paths passed
    // here must contain neither spaces nor shell characters. The pipe carries standard output;
    // standard error is not captured.
    ToolRun Tool(const std::string& arguments) const
    {
        const std::string command = std::string(DRIVER_REGISTER) + " " + arguments;
        std::FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::string output;
        char chunk[512];
        // The pipe is drained to its end before pclose, so the tool cannot stall on a full pipe or
        // be cut off while writing.
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;) {
            output.append(chunk, n);
        }
        const int status = pclose(pipe);
        // -1 marks a tool that did not exit normally, for example one ended by a signal, and
        // cannot be confused with the codes 0, 1 and 2.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }

    // A file that cannot be opened reads as an empty string, the same as an empty file.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The files are compared as whole strings, so the blank line and the spacing around the equals
    // signs matter.
    static std::string Entry(const std::string& name, const std::string& path)
    {
        return "[ODBC Drivers]\n" + name + " = Installed\n\n[" + name + "]\nDriver = " + path + "\n";
    }

    // Must stay the first member: members are initialised in declaration order, and those below
    // write into this folder or use its path.
    TempFolder m_folder;
    const std::string m_system = m_folder.Write("system_odbcinst.ini", "");
    const std::string m_user = m_folder.Write("user_odbcinst.ini", "");
    const std::string m_library = m_folder.Write("libKestovaODBC.so", "");
    ScopedEnv m_home{"HOME", m_folder.Path().c_str()};
    ScopedEnv m_systemFile{"SYSODBCINSTINI", m_system.c_str()};
    ScopedEnv m_userFile{"ODBCINSTINI", m_user.c_str()};
    // The joined path is a temporary that ends with this initialiser, so ScopedEnv has to take its
    // value during construction.
    ScopedEnv m_systemDsns{"SYSODBCINI", (m_folder.Path() + "/system_odbc.ini").c_str()};
    ScopedEnv m_userDsns{"ODBCINI", (m_folder.Path() + "/user_odbc.ini").c_str()};
};

TEST_F(DriverRegisterTest, WrongCommandLinesShowTheUsage)
{
    const std::string usage = std::string(DRIVER_REGISTER) +
                              " can be used to register the ODBC driver with the iODBC driver manager.\n"
                              "Usage: " + DRIVER_REGISTER + " add <driver-name> <driver-path>\n"
                              "       " + DRIVER_REGISTER + " remove <driver-name>\n";
    // Commands are case-sensitive, as Add shows, and both missing and surplus arguments are
    // refused.
    for (const char* arguments : {"", "add", "add Kestova", "Add Kestova /lib/x.so", "remove",
                                  "remove Kestova extra", "add Kestova /lib/x.so extra", "list Kestova"}) {
        const ToolRun run = Tool(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments;
        EXPECT_EQ(run.output, usage) << arguments;
    }
    EXPECT_EQ(Read(m_system), "");
    EXPECT_EQ(Read(m_user), "");
}

TEST_F(DriverRegisterTest, AddsTheDriverToBothFiles)
{
    const ToolRun run = Tool("add Kestova " + m_library);
    EXPECT_EQ(run.exitCode, 0);
    // The system file is handled before the user file, and the order of the messages is part of
    // the check.
    EXPECT_EQ(run.output, "Driver not present in System odbcinst.ini. Adding it using path " + m_library + "\n"
                          "Driver was successfully added.\n"
                          "Driver not present in User odbcinst.ini. Adding it using path " + m_library + "\n"
                          "Driver was successfully added.\n");
    EXPECT_EQ(Read(m_system), Entry("Kestova", m_library));
    EXPECT_EQ(Read(m_user), Entry("Kestova", m_library));
}

TEST_F(DriverRegisterTest, KeepsAnEntryThatIsAlreadyThere)
{
    const std::string registered = "/opt/kestova/lib/libKestovaODBC.so";
    // The temporary stream is closed at the end of this statement, so the read that follows sees
    // the full text. The extra Threading line would reveal an entry that was rewritten instead of
    // left alone.
    std::ofstream(m_system) << Entry("Kestova", registered) << "Threading = 0\n";
    const std::string before = Read(m_system);
    const ToolRun run = Tool("add Kestova " + m_library);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "Driver already installed at " + registered +
                              ". Skipping adding entry to System odbcinst.ini file.\n"
                              "Driver not present in User odbcinst.ini. Adding it using path " + m_library + "\n"
                              "Driver was successfully added.\n");
    // The registered path wins over the one on the command line, while the user file, which had no
    // entry, still gets the new path.
    EXPECT_EQ(Read(m_system), before);
    EXPECT_EQ(Read(m_user), Entry("Kestova", m_library));
}

TEST_F(DriverRegisterTest, FailsWhenNeitherFileCanBeWritten)
{
    // the installer cannot add a driver whose folder does not exist
    const std::string library = m_folder.Path() + "/missing/libKestovaODBC.so";
    const ToolRun run = Tool("add Kestova " + library);
    EXPECT_EQ(run.exitCode, 2);
    // Just the fixed start is matched, because the text after the bracket is the installer's own.
    EXPECT_NE(run.output.find("Unable to write odbcinst.ini entry in System odbcinst.ini file: ["), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Unable to write odbcinst.ini entry in User odbcinst.ini file: ["), std::string::npos)
        << run.output;
    // The search runs from the end, as the installer's messages could contain the same word.
    EXPECT_EQ(run.output.substr(run.output.rfind("Error")),
              "Error: could not add driver Kestova to system or user odbcinst.ini\n");
    EXPECT_EQ(Read(m_system), "");
}

TEST_F(DriverRegisterTest, RemovesTheDriverFromBothFilesAndKeepsTheOthers)
{
    // A second driver is registered first, so that removal has something it must leave in place.
    // Its library is a real file in an existing folder, which the installer needs.
    ASSERT_EQ(Tool("add Other " + m_folder.Write("libOther.so", "")).exitCode, 0);
    ASSERT_EQ(Tool("add Kestova " + m_library).exitCode, 0);
    const ToolRun run = Tool("remove Kestova");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "Succesfully removed driver Kestova from System odbcinst.ini. New usage count is 0.\n"
                          "Succesfully removed driver Kestova from User odbcinst.ini. New usage count is 0.\n");
    for (const std::string& file : {m_system, m_user}) {
        const std::string text = Read(file);
        // The library's file name contains the driver name too, so a leftover path is caught along
        // with a leftover section. The temporary folder's path must not contain it, since the
        // other entry keeps that path.
        EXPECT_EQ(text.find("Kestova"), std::string::npos) << text;
        EXPECT_NE(text.find("[Other]"), std::string::npos) << text;
    }
}

TEST_F(DriverRegisterTest, RemovingAnAbsentDriverFails)
{
    // The system file holds a different driver and the user file is empty; both count as not
    // found.
    std::ofstream(m_system) << Entry("Other", "/lib/other.so");
    const ToolRun run = Tool("remove Kestova");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "Driver Kestova not found in System odbcinst.ini file.\n"
                          "Driver Kestova not found in User odbcinst.ini file.\n"
                          "Error: no driver named Kestova detected; nothing to remove\n");
}

} // namespace
