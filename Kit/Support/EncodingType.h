#pragma once

#include <cstdint>
#include <string>

namespace Kit {

// Encodings the kit converts text between. Wide encodings are in the host's byte order,
// as applications and driver managers hand them over.
enum EncodingType : int32_t {
    ENC_UTF8 = 0,
    ENC_UTF16 = 1,
    ENC_UTF32 = 2,
    // The application's narrow-character encoding (see SetAnsiEncodingName).
    ENC_ANSI = 3
};

class EncodingInfo {
public:
    // Bytes in one code unit of the encoding: 1, 2 or 4.
    static uint32_t GetNumBytesInCodeUnit(EncodingType encoding);

    // ICU converter name of the encoding.
    static std::string GetConverterName(EncodingType encoding);

    // The application's narrow-character encoding, by ICU converter name ("UTF-8" until set).
    // Throws ErrorException (HY024) for a name ICU does not know.
    static void SetAnsiEncodingName(const std::string& name);
    static std::string GetAnsiEncodingName();
    // True while the application's encoding is UTF-8, which is converted without ICU.
    static bool IsAnsiUTF8();
};

} // namespace Kit
