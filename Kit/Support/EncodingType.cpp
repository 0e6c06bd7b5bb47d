/*
 * Describes the kit's encodings and holds the process-wide choice of the application's narrow
 * encoding. The name is guarded by a mutex, while a separate atomic flag lets IsAnsiUTF8 answer
 * without locking.
 */
#include "EncodingType.h"

#include "ErrorException.h"
#include "NeverDestroyed.h"

#include <atomic>
#include <mutex>
#include <strings.h>
#include <unicode/ucnv.h>

namespace Kit {
namespace {

std::mutex g_ansiMutex;
NeverDestroyed<std::string> g_ansiEncodingName("UTF-8");
std::atomic<bool> g_ansiIsUtf8{true};

} // namespace

uint32_t EncodingInfo::GetNumBytesInCodeUnit(EncodingType encoding)
{
    switch (encoding) {
    case ENC_UTF16:
        return 2;
    case ENC_UTF32:
        return 4;
    // ENC_UTF8 and ENC_ANSI both land here: a multi-byte character in them still consists of
    // one-byte units.
    default:
        return 1;
    }
}

std::string EncodingInfo::GetConverterName(EncodingType encoding)
{
    switch (encoding) {
    case ENC_UTF8:
        return "UTF-8";
    case ENC_UTF16:
        return "UTF-16";
    case ENC_UTF32:
        return "UTF-32";
    default:
        return GetAnsiEncodingName();
    }
}

void EncodingInfo::SetAnsiEncodingName(const std::string& name)
{
    UErrorCode status = U_ZERO_ERROR;
    // Opened only to test the name; a failure throws before anything is stored, so the former
    // encoding stays in force.
    UConverter* converter = ucnv_open(name.c_str(), &status);
    if (U_FAILURE(status)) {
        throw ErrorException(DIAG_INVALID_ATTR_VALUE, ErrorException::KIT_COMPONENT, "UnknownEncoding",
                             {WString::FromBytesReplacing(name.data(), name.size(), ENC_UTF8)});
    }
    ucnv_close(converter);
    std::lock_guard<std::mutex> lock(g_ansiMutex);
    *g_ansiEncodingName = name;
    // Set under the same lock as the name, so competing setters leave the two in agreement.
    g_ansiIsUtf8 = strcasecmp(name.c_str(), "UTF-8") == 0 || strcasecmp(name.c_str(), "UTF8") == 0;
}

bool EncodingInfo::IsAnsiUTF8()
{
    return g_ansiIsUtf8;
}

std::string EncodingInfo::GetAnsiEncodingName()
{
    std::lock_guard<std::mutex> lock(g_ansiMutex);
    return *g_ansiEncodingName;
}

} // namespace Kit
