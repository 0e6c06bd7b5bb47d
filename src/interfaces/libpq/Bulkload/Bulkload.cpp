#include "Bulkload/Bulkload.h"

#include "Errors/ClientException.h"

#include <cerrno>
#include <cstdint>
#include <glob.h>
#include <limits>
#include <sys/stat.h>

namespace Protocol
{
namespace
{
// The reason of the first directory the expansion could not read.
thread_local int t_globError = 0;

int noteGlobError(const char* /*path*/, int error)
{
    t_globError = error;
    return 0;
}

// Appends the pattern's matches, or the pattern itself when nothing matches
// (the size check then reports it as unreadable).
void expand(const std::string& pattern, std::vector<std::string>& files)
{
    glob_t matches;
    t_globError = 0;
    const int rc = glob(pattern.c_str(), GLOB_ERR, noteGlobError, &matches);
    if (rc == GLOB_NOSPACE)
    {
        globfree(&matches);
        throw ClientException(__FILE__, __LINE__, "verifyFiles", "Out of memory when expanding glob: " + pattern);
    }
    if (rc == GLOB_ABORTED)
    {
        globfree(&matches);
        throw ClientException(__FILE__, __LINE__, "verifyFiles",
                              "Read error when expanding glob: [" + pattern + "]: " + systemReason(t_globError));
    }
    if (rc == GLOB_NOMATCH)
    {
        files.push_back(pattern);
    }
    else
    {
        for (size_t i = 0; i < matches.gl_pathc; ++i)
        {
            files.push_back(matches.gl_pathv[i]);
        }
    }
    globfree(&matches);
}

// Where a name leads: the file's device and inode or, for a file not made yet, its folder's and its
// own name, so that two spellings of one new file lead to the same place too.
struct FileIdentity
{
    dev_t device;
    ino_t inode;
    std::string name;

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && name == other.name;
    }
};

bool identify(const std::string& path, FileIdentity& identity)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
    {
        identity = {info.st_dev, info.st_ino, ""};
        return true;
    }
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (stat(folder.c_str(), &info) != 0)
    {
        return false;
    }
    identity = {info.st_dev, info.st_ino, path.substr(slash + 1)};
    return true;
}

// Both outputs would be emptied and written in turn: refused under any spelling or link.
void checkOutputsDiffer(const std::string& exceptionsFile, const std::string& rejectedFile)
{
    FileIdentity exceptions;
    FileIdentity rejected;
    if (!exceptionsFile.empty() && !rejectedFile.empty() && identify(exceptionsFile, exceptions) &&
        identify(rejectedFile, rejected) && exceptions == rejected)
    {
        Bulkload::refuseSameOutputFile(exceptionsFile, rejectedFile);
    }
}

} // namespace

VerifyLoadFiles Bulkload::verifyFiles(const VerifyLoadFiles& request)
{
    VerifyLoadFiles answer;
    for (const std::string& pattern : request.files)
    {
        expand(pattern, answer.files);
    }
    if (!request.exceptionsFile.empty() && request.exceptionsFile == request.rejectedFile)
    {
        throw KPQ_CLIENT_EXCEPTION("COPY LOCAL: exceptions and rejected_data can not be the same filename ");
    }
    checkOutputsDiffer(request.exceptionsFile, request.rejectedFile);
    statFiles(answer);
    checkOutputFile("exceptions", request.exceptionsFile, answer.files);
    checkOutputFile("rejected-data", request.rejectedFile, answer.files);
    return answer;
}

void Bulkload::statFiles(VerifyLoadFiles& answer)
{
    for (const std::string& name : answer.files)
    {
        struct stat info;
        if (stat(name.c_str(), &info) != 0)
        {
            const int error = errno;
            throw KPQ_CLIENT_EXCEPTION("Could not open file [" + name + "] for reading: " + systemReason(error));
        }
        if (S_ISDIR(info.st_mode))
        {
            throw KPQ_CLIENT_EXCEPTION(name + " is a directory.");
        }
        if (S_ISSOCK(info.st_mode))
        {
            throw KPQ_CLIENT_EXCEPTION(name + " is a socket.");
        }
        answer.sizes.push_back(S_ISFIFO(info.st_mode) ? std::numeric_limits<int64_t>::min()
                                                      : static_cast<int64_t>(info.st_size));
    }
}

void Bulkload::refuseSameOutputFile(const std::string& exceptionsFile, const std::string& rejectedFile)
{
    throw KPQ_CLIENT_EXCEPTION("COPY LOCAL: exceptions and rejected_data can not be the same file: [" + exceptionsFile +
                               "] is [" + rejectedFile + "]");
}

void Bulkload::checkOutputFile(const std::string& role, const std::string& name,
                               const std::vector<std::string>& inputs)
{
    struct stat output;
    if (name.empty() || stat(name.c_str(), &output) != 0)
    {
        return;
    }
    for (const std::string& input : inputs)
    {
        struct stat info;
        if (stat(input.c_str(), &info) == 0 && info.st_dev == output.st_dev && info.st_ino == output.st_ino)
        {
            throw KPQ_CLIENT_EXCEPTION("COPY LOCAL: the " + role + " file [" + name + "] is the input file [" +
                                       input + "]");
        }
    }
}

} // namespace Protocol
