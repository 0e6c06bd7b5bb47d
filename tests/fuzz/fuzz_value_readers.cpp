// The readers of the values that the server sends as text and the conversions on both sides of
// them: a cell's text of a server type (its OID and type modifier from the input) read into the
// driver's value, that value into every C type (character and binary ones in pieces, each of
// which must make progress), and the same bytes as an application's data of every C type into a
// parameter of that server type and on into the text that goes to the server.
//
// Input: the OID's index, four bytes of type modifier, a byte of flags, a byte choosing the
// buffers' size, then the text.

#include "FuzzInput.h"

#include "ErrorException.h"
#include "KSqlConverterFactory.h"
#include "KSqlDataFactory.h"
#include "KTypeUtilities.h"
#include "TypeCategory.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint64_t OIDS[] = {2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 114, 115, 116, 117, 3};

const int16_t C_TYPES[] = {
    SQL_C_CHAR, SQL_C_WCHAR, SQL_C_BINARY, SQL_C_BIT, SQL_C_STINYINT, SQL_C_UTINYINT, SQL_C_SSHORT, SQL_C_USHORT,
    SQL_C_SLONG, SQL_C_ULONG, SQL_C_SBIGINT, SQL_C_UBIGINT, SQL_C_FLOAT, SQL_C_DOUBLE, SQL_C_NUMERIC,
    SQL_C_TYPE_DATE, SQL_C_TYPE_TIME, SQL_C_TYPE_TIMESTAMP, SQL_C_GUID, SQL_C_INTERVAL_YEAR, SQL_C_INTERVAL_MONTH,
    SQL_C_INTERVAL_DAY, SQL_C_INTERVAL_HOUR, SQL_C_INTERVAL_MINUTE, SQL_C_INTERVAL_SECOND,
    SQL_C_INTERVAL_YEAR_TO_MONTH, SQL_C_INTERVAL_DAY_TO_HOUR, SQL_C_INTERVAL_DAY_TO_MINUTE,
    SQL_C_INTERVAL_DAY_TO_SECOND, SQL_C_INTERVAL_HOUR_TO_MINUTE, SQL_C_INTERVAL_HOUR_TO_SECOND,
    SQL_C_INTERVAL_MINUTE_TO_SECOND};

// What the input chose besides the text.
struct Choice {
    uint64_t oid;
    int32_t typeModifier;
    bool noStringConversion;
    Kit::EncodingType encoding;
    bool lengthOnly;
    int16_t cPrecision;  // numeric precision, or interval leading precision
    int16_t cScale;      // numeric scale, or seconds precision
    int64_t capacity;    // bytes of a character or binary buffer
};

Choice ReadChoice(fuzz::FuzzInput& input)
{
    Choice choice;
    choice.oid = OIDS[input.byte() % (sizeof(OIDS) / sizeof(OIDS[0]))];
    uint32_t modifier = 0;
    for (int i = 0; i < 4; ++i) {
        modifier = modifier << 8 | input.byte();
    }
    choice.typeModifier = static_cast<int32_t>(modifier);
    const uint8_t flags = input.byte();
    choice.noStringConversion = flags & 1;
    choice.encoding = flags & 2 ? Kit::ENC_UTF32 : Kit::ENC_UTF16;
    choice.lengthOnly = (flags & 0x1C) == 0x1C;
    choice.cPrecision = static_cast<int16_t>(flags >> 5);
    choice.cScale = static_cast<int16_t>((flags >> 2) & 7);
    const uint8_t size = input.byte();
    // at least one code unit and the terminator, so that every piece can make progress
    choice.capacity = size & 0x80 ? 4096 : 8 + (size & 0x7F);
    return choice;
}

// The column's (or parameter's) type as the result set describes it.
std::unique_ptr<Kit::SqlTypeMetadata> MetadataOf(const Choice& choice)
{
    int16_t sqlType = Kestova::KTypeUtilities::GetSqlTypeID(choice.oid, false);
    if (sqlType == SQL_INTERVAL) {
        sqlType = Kestova::KTypeUtilities::GetConcreteIntervalSqlType(choice.typeModifier);
    }
    auto metadata = std::make_unique<Kit::SqlTypeMetadata>(sqlType, false);
    Kestova::KTypeUtilities::SetMetadata(*metadata, choice.typeModifier);
    return metadata;
}

std::unique_ptr<Kit::SqlCTypeMetadata> CMetadataOf(int16_t cType, const Choice& choice)
{
    auto metadata = std::make_unique<Kit::SqlCTypeMetadata>(cType, choice.encoding);
    if (metadata->IsCharacterOrBinaryType()) {
        metadata->SetCapacity(choice.capacity);
    } else if (metadata->IsExactNumericType()) {
        metadata->SetPrecision(choice.cPrecision);
        metadata->SetScale(choice.cScale);
    } else if (metadata->IsIntervalType()) {
        metadata->SetIntervalPrecision(choice.cPrecision);
        metadata->SetSecondsPrecision(choice.cScale);
    }
    return metadata;
}

// Reads the value in pieces of the buffer's size: what remains must shrink with every piece.
void ReadInPieces(Kit::ISqlToCConverter& converter, Kit::SqlData& value, Kit::SqlCTypeMetadata& cMetadata)
{
    std::vector<char> buffer(static_cast<size_t>(cMetadata.GetCapacity()));
    Kit::SqlCData out(&cMetadata, buffer.data());
    Kit::PieceState piece;
    out.SetPiece(&piece);
    int64_t remaining = -1;
    for (;;) {
        const Kit::ConversionResultPtr result = converter.Convert(value, out);
        if (!result || result->GetCode() != Kit::ConversionResult::Code::StringTruncation) {
            return;
        }
        if (remaining != -1 && out.GetConvertedLength() >= remaining) {
            std::abort();  // a piece that delivered nothing: the reader would never end
        }
        remaining = out.GetConvertedLength();
    }
}

void ReadAs(int16_t cType, Kit::SqlData& value, const Choice& choice)
{
    auto cMetadata = CMetadataOf(cType, choice);
    const uint32_t fixedSize = Kit::FixedSizeOfCType(cType);
    std::vector<char> buffer(fixedSize > 0 ? fixedSize : static_cast<size_t>(choice.capacity));
    Kit::SqlCData out(cMetadata.get(), choice.lengthOnly ? nullptr : buffer.data());
    auto converter = Kestova::KSqlConverterFactory().CreateNewSqlToCConverter(value, out, nullptr);
    if (!converter) {
        return;
    }
    if (!choice.lengthOnly && value.GetMetadata()->IsCharacterOrBinaryType() && cMetadata->IsCharacterOrBinaryType()) {
        ReadInPieces(*converter, value, *cMetadata);
        return;
    }
    converter->Convert(value, out);
}

// The cell's text read into the column's value, then that value into every C type.
void FetchCell(const std::string& text, const Choice& choice)
{
    auto metadata = MetadataOf(choice);
    std::unique_ptr<Kit::SqlData> value = Kestova::KSqlDataFactory().CreateNewSqlData(metadata.get());
    if (!value) {
        return;
    }
    try {
        Kestova::KTypeUtilities::Convert(text.data(), text.size(), value.get(), choice.oid, 0, -1,
                                         choice.noStringConversion);
    } catch (const Kit::ErrorException&) {
        return;
    }
    for (int16_t cType : C_TYPES) {
        try {
            ReadAs(cType, *value, choice);
        } catch (const Kit::ErrorException&) {
        }
    }
}

// The same bytes as an application's data of a C type, put into a parameter of the server type
// and written as the text the server receives.
void SendParameter(int16_t cType, const std::string& bytes, const Choice& choice)
{
    auto metadata = MetadataOf(choice);
    std::unique_ptr<Kit::SqlData> value = Kestova::KSqlDataFactory().CreateNewSqlData(metadata.get());
    if (!value) {
        return;
    }
    auto cMetadata = CMetadataOf(cType, choice);
    const uint32_t fixedSize = Kit::FixedSizeOfCType(cType);
    std::vector<char> data(bytes.begin(), bytes.end());
    data.resize(std::max<size_t>(data.size(), fixedSize));
    Kit::SqlCData in(cMetadata.get(), data.data());
    in.SetLength(static_cast<int64_t>(fixedSize > 0 ? fixedSize : bytes.size()));
    auto converter = Kestova::KSqlConverterFactory().CreateNewCToSqlConverter(in, *value, nullptr);
    if (!converter) {
        return;
    }
    const Kit::ConversionResultPtr result = converter->Convert(in, *value);
    if (result && !result->IsWarning()) {
        return;
    }
    const char* text = nullptr;
    int32_t length = 0;
    const bool allocated = Kestova::KTypeUtilities::Stringify(value.get(), &text, &length, choice.noStringConversion);
    volatile char last = length > 0 ? text[length - 1] : 0;
    (void)last;
    if (allocated) {
        delete[] text;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const Choice choice = ReadChoice(input);
    const std::string text(reinterpret_cast<const char*>(input.rest()), input.restSize());
    FetchCell(text, choice);
    for (int16_t cType : C_TYPES) {
        try {
            SendParameter(cType, text, choice);
        } catch (const Kit::ErrorException&) {
        }
    }
    return 0;
}
