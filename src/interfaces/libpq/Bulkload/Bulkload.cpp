#include "Bulkload/Bulkload.h"

#include "Errors/ClientException.h"

#include <cstdint>
#include <glob.h>
#include <limits>
#include <sys/stat.h>

namespace Protocol
{
namespace
{
// Appends the pattern's matches, or the pattern itself when nothing matches
// (the size check then reports it as unreadable).
void expand(const std::string& pattern, std::vector<std::string>& files)
{
    glob_t matches;
    const int rc = glob(pattern.c_str(), GLOB_ERR, NULL, &matches);
    if (rc == GLOB_NOSPACE)
    {
        globfree(&matches);
        throw ClientException(__FILE__, __LINE__, "verifyFiles", "Out of memory when expanding glob: " + pattern);
    }
    if (rc == GLOB_ABORTED)
    {
        globfree(&matches);
        throw ClientException(__FILE__, __LINE__, "verifyFiles",
                              "Read error when expanding glob: [" + pattern + "]");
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
            throw KPQ_CLIENT_EXCEPTION("Could not open file [" + name + "] for reading");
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
