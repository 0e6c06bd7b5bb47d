#ifndef KESTOVA_FUZZ_FUZZWORKSPACE_H
#define KESTOVA_FUZZ_FUZZWORKSPACE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace fuzz
{
// Makes a private folder for this process the current directory and points
// the library's environment at it: the home folder (password file, TLS
// files), the service-file folder and the Kerberos cache and configuration.
// Every other KESH_ and PG variable is removed, so nothing of the user's own
// set-up reaches the code under test. The folder goes at exit. Idempotent.
void PrepareWorkspace();

// Replaces a file of the workspace (a name relative to it) with the bytes.
void WriteWorkspaceFile(const std::string& name, const uint8_t* data, size_t size, mode_t mode = 0600);
} // namespace fuzz

#endif
