#pragma once

#include "EncodingType.h"
#include "ICToSqlConverter.h"
#include "ISqlToCConverter.h"

#include <cstdint>

namespace Kestova {

// Moves text between a driver value and a wide character buffer of the given encoding, one code
// unit per character: value texts are plain ASCII (digits, signs, separators).
class KWCharConvertor : public Kit::ISqlToCConverter, public Kit::ICToSqlConverter {
public:
    explicit KWCharConvertor(Kit::EncodingType encoding);

    Kit::ConversionResultPtr Convert(Kit::SqlData& source, Kit::SqlCData& target) override;
    Kit::ConversionResultPtr Convert(Kit::SqlCData& source, Kit::SqlData& target) override;

private:
    uint32_t m_codeUnitSize;
};

} // namespace Kestova
