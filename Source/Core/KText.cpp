/*
 * Converts UTF-8 C strings to wide strings, testing for null before strlen.
 */
#include "KText.h"

#include <cstring>

namespace Kestova {

Kit::WString ToWideText(const char* text)
{
    if (text == nullptr) {
        return Kit::WString("");
    }
    return Kit::WString::FromBytesReplacing(text, std::strlen(text), Kit::ENC_UTF8);
}

} // namespace Kestova
