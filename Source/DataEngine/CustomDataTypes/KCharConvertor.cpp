/*
 * Copies text between values and the application's character buffers. On output a stale text is
 * refreshed first, then copied whole, cut, or refused. On input the value only borrows the
 * application's buffer, which must stay valid until the value has been used.
 */
#include "KCharConvertor.h"

#include "KBaseDataType.h"
#include "KTextForms.h"

#include <sql.h>

#include <cstring>

namespace Kestova {

Kit::ConversionResultPtr KCharConvertor::Convert(Kit::SqlData& source, Kit::SqlCData& target)
{
    if (source.IsNull()) {
        target.SetNull(true);
        return nullptr;
    }
    target.SetNull(false);
    auto& value = static_cast<KBaseDataType&>(source);
    value.RefreshText();
    const uint64_t length = value.GetTextLength();
    // The full length is reported before the buffer is looked at, so the application learns it
    // even without a buffer or when the text is cut.
    target.SetConvertedLength(static_cast<int64_t>(length));
    if (!target.HasValidBuffer()) {
        return nullptr;
    }
    const int64_t capacity = target.GetMetadata()->GetCapacity();
    char* destination = target.GetBuffer();
    if (capacity >= static_cast<int64_t>(length) + 1) {
        // An empty text may have no characters at all behind it.
        if (length > 0) {
            std::memcpy(destination, value.GetText(), length);
        }
        destination[length] = '\0';
        return nullptr;
    }
    // Only the digits of a fraction may be cut: losing whole digits would change the value.
    if (static_cast<uint64_t>(capacity < 0 ? 0 : capacity) <= WholePartLength(value.GetText(), length)) {
        return Kit::ConversionResult::NumericOutOfRange();
    }
    std::memcpy(destination, value.GetText(), static_cast<size_t>(capacity - 1));
    destination[capacity - 1] = '\0';
    return Kit::ConversionResult::StringTruncation();
}

Kit::ConversionResultPtr KCharConvertor::Convert(Kit::SqlCData& source, Kit::SqlData& target)
{
    if (source.IsNull()) {
        target.SetNull(true);
        return nullptr;
    }
    target.SetNull(false);
    const int64_t length = source.GetLength();
    const char* text = source.GetBuffer();
    // A negative length other than SQL_NTS is taken as an empty text.
    uint64_t textLength = length == SQL_NTS ? std::strlen(text) : static_cast<uint64_t>(length < 0 ? 0 : length);
    if (target.GetMetadata()->IsDateTimeType()) {
        UnwrapDateTimeEscape(text, textLength);
    }
    static_cast<KBaseDataType&>(target).SetBorrowedText(text, textLength);
    return nullptr;
}

} // namespace Kestova
