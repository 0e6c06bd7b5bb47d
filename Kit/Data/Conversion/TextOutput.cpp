/*
 * Copies text, bytes and hexadecimal digits into application buffers, whole or in successive
 * pieces. The writers set the converted length before they look at the buffer, so a call without a
 * valid buffer still learns the length. For a value read in pieces, the PieceState held by the
 * SqlCData says where to resume; after copying, Advance stores the new position and the bytes
 * left. WriteFixedBytes alone ignores pieces. A null result means success without a diagnostic.
 */
#include "TextOutput.h"

#include "Utf.h"

#include <algorithm>
#include <cstring>

namespace Kit {

namespace {

// A negative capacity becomes 0; cast directly to an unsigned type it would turn into a huge size.
std::size_t Capacity(const SqlCData& out)
{
    return static_cast<std::size_t>(std::max<std::int64_t>(out.GetMetadata()->GetCapacity(), 0));
}

// Where this piece starts in a value of length source bytes: 0 unless it is read in pieces.
std::size_t PieceStart(const SqlCData& out, std::size_t length)
{
    const PieceState* piece = out.GetPiece();
    // Capped at the length so that length - start in the callers cannot wrap below zero.
    return piece == nullptr ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(piece->sourceOffset, length));
}

// Moves a value read in pieces past what this piece delivered.
void Advance(SqlCData& out, std::size_t sourceOffset, std::uint32_t unitsIntoCharacter, std::int64_t remaining)
{
    // Does nothing when the value is not read in pieces.
    if (PieceState* piece = out.GetPiece()) {
        *piece = PieceState{sourceOffset, unitsIntoCharacter, remaining};
    }
}

// Fills the buffer but for its terminator: a character of several bytes may be split, so that
// every piece makes progress and the pieces joined are the value.
ConversionResultPtr WriteNarrowText(const char* text, std::size_t length, std::size_t minimumLength,
                                    SqlCData& out)
{
    const std::size_t start = PieceStart(out, length);
    const std::size_t remaining = length - start;
    // The length reported is what remains from this piece on, not the length of the whole value.
    out.SetConvertedLength(static_cast<std::int64_t>(remaining));
    if (!out.HasValidBuffer()) {
        return nullptr;
    }
    const std::size_t capacity = Capacity(out);
    char* buffer = out.GetBuffer();
    // Strictly less, because the terminator takes a byte: five bytes of text need a capacity of
    // six.
    if (remaining < capacity) {
        std::memcpy(buffer, text + start, remaining);
        buffer[remaining] = '\0';
        Advance(out, length, 0, 0);
        return nullptr;
    }
    // Tested only after the text failed to fit. For 123.45 with a minimumLength of 3, a capacity
    // of 4 holds 123 and the terminator, while a capacity of 3 would lose a whole digit and is
    // refused.
    if (minimumLength > 0 && capacity <= minimumLength) {
        return ConversionResult::NumericOutOfRange();
    }
    // With no capacity not even a terminator is written and the position stays put. With ten bytes
    // left and a capacity of 4, three are copied and seven remain for the next piece.
    if (capacity > 0) {
        const std::size_t written = capacity - 1;
        std::memcpy(buffer, text + start, written);
        buffer[written] = '\0';
        Advance(out, start + written, 0, static_cast<std::int64_t>(remaining - written));
    }
    return ConversionResult::StringTruncation();
}

// Fills the buffer but for its terminator, as the narrow form does: a surrogate pair may be
// split, its second half then starting the next piece. The length of what remains is measured
// once per value, not once per piece.
ConversionResultPtr WriteWideText(const char* text, std::size_t length, std::size_t minimumLength,
                                  SqlCData& out)
{
    const EncodingType encoding = out.GetMetadata()->GetEncoding();
    const std::size_t unitSize = CodeUnitSize(encoding);
    const PieceState* piece = out.GetPiece();
    std::size_t pos = PieceStart(out, length);
    std::uint32_t into = piece == nullptr ? 0 : piece->unitsIntoCharacter;
    // A negative remainingLength means the rest has not been measured yet. The count then starts
    // at the current character, so the units of it already delivered are subtracted.
    const std::size_t remainingUnits =
        piece != nullptr && piece->remainingLength >= 0
            ? static_cast<std::size_t>(piece->remainingLength) / unitSize
            : WideUnitCount(text + pos, length - pos, encoding) - into;
    out.SetConvertedLength(static_cast<std::int64_t>(remainingUnits * unitSize));
    if (!out.HasValidBuffer()) {
        return nullptr;
    }
    // Rounds down, so a trailing partial code unit of the buffer is left unused.
    const std::size_t capacityUnits = Capacity(out) / unitSize;
    const bool fits = remainingUnits < capacityUnits;
    if (!fits && minimumLength > 0 && capacityUnits <= minimumLength) {
        return ConversionResult::NumericOutOfRange();
    }
    // Has to precede the computation of room, where capacityUnits - 1 would wrap around.
    if (capacityUnits == 0) {
        return ConversionResult::StringTruncation();
    }
    char* buffer = out.GetBuffer();
    const std::size_t room = std::min(capacityUnits - 1, remainingUnits);
    std::size_t written = 0;
    while (written < room && pos < length) {
        // Text is mostly ASCII: a run of it needs no decoding, one code unit per byte.
        const std::size_t ascii = into == 0 ? AsciiPrefixLength(text + pos, std::min(length - pos, room - written)) : 0;
        WidenAscii(text + pos, ascii, encoding, buffer + written * unitSize);
        written += ascii;
        pos += ascii;
        if (written == room) {
            break;
        }
        // Decoding moves a copy of the position; pos itself follows only when every unit of the
        // character is out.
        std::size_t next = pos;
        char units[2 * sizeof(std::uint32_t)];
        const std::size_t count = EncodeWide(DecodeUtf8(text, length, next), encoding, units);
        // With one unit of room, U+1F600 in UTF-16 delivers its first half, into becomes 1 and pos
        // stays on the character. The next piece decodes it again and copies from the second half.
        const std::size_t taken = std::min<std::size_t>(count - into, room - written);
        std::memcpy(buffer + written * unitSize, units + into * unitSize, taken * unitSize);
        written += taken;
        into += static_cast<std::uint32_t>(taken);
        if (into == count) {
            into = 0;
            pos = next;
        }
    }
    // The terminator is a full code unit, for which room left one free.
    EncodeWide(0, encoding, buffer + written * unitSize);
    Advance(out, pos, into, static_cast<std::int64_t>((remainingUnits - written) * unitSize));
    return fits ? nullptr : ConversionResult::StringTruncation();
}

// Stores one ASCII character as a code unit of the buffer's encoding.
void PutUnit(char* buffer, std::size_t index, char c, const SqlCData& out)
{
    // The index counts code units, not bytes.
    const SqlCTypeMetadata& metadata = *out.GetMetadata();
    if (!metadata.IsWideCharacterType()) {
        buffer[index] = c;
        return;
    }
    EncodeWide(static_cast<char32_t>(c), metadata.GetEncoding(), buffer + index * metadata.GetCodeUnitSize());
}

}  // namespace

// The minimumLength is compared with bytes in the narrow form and with code units in the wide one.
// Both equal characters as long as the leading part is ASCII, as digits and dates are.
ConversionResultPtr WriteText(const char* text, std::size_t length, std::size_t minimumLength,
                              SqlCData& out)
{
    if (out.GetMetadata()->IsWideCharacterType()) {
        return WriteWideText(text, length, minimumLength, out);
    }
    return WriteNarrowText(text, length, minimumLength, out);
}

ConversionResultPtr WriteBytes(const void* data, std::size_t length, SqlCData& out)
{
    const std::size_t start = PieceStart(out, length);
    const std::size_t remaining = length - start;
    out.SetConvertedLength(static_cast<std::int64_t>(remaining));
    if (!out.HasValidBuffer()) {
        return nullptr;
    }
    // Binary data has no terminator, so the whole capacity is usable: four bytes fit a capacity of
    // 4.
    const std::size_t written = std::min(remaining, Capacity(out));
    std::memcpy(out.GetBuffer(), static_cast<const char*>(data) + start, written);
    Advance(out, start + written, 0, static_cast<std::int64_t>(remaining - written));
    return written < remaining ? ConversionResult::StringTruncation() : nullptr;
}

// All or nothing: a fixed-size value cut short would be meaningless, so too small a buffer gets an
// error and no bytes.
ConversionResultPtr WriteFixedBytes(const void* data, std::size_t length, SqlCData& out)
{
    out.SetConvertedLength(static_cast<std::int64_t>(length));
    if (!out.HasValidBuffer()) {
        return nullptr;
    }
    if (out.GetMetadata()->GetCapacity() < static_cast<std::int64_t>(length)) {
        return ConversionResult::NumericOutOfRange();
    }
    std::memcpy(out.GetBuffer(), data, length);
    return nullptr;
}

ConversionResultPtr WriteHex(const unsigned char* data, std::size_t length, SqlCData& out)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    const std::size_t unitSize = out.GetMetadata()->GetCodeUnitSize();
    const PieceState* piece = out.GetPiece();
    // Counted in digits, two per byte: a piece may end between the two digits of a byte.
    const std::size_t first = 2 * PieceStart(out, length) + (piece == nullptr ? 0 : piece->unitsIntoCharacter);
    // The cap keeps the subtraction from wrapping when the saved position lies past the last
    // digit.
    const std::size_t remaining = 2 * length - std::min(first, 2 * length);
    out.SetConvertedLength(static_cast<std::int64_t>(remaining * unitSize));
    if (!out.HasValidBuffer()) {
        return nullptr;
    }
    const std::size_t capacityUnits = Capacity(out) / unitSize;
    // Guards the capacityUnits - 1 below; an empty rest is not a truncation.
    if (capacityUnits == 0) {
        return remaining > 0 ? ConversionResult::StringTruncation() : nullptr;
    }
    const std::size_t written = std::min(remaining, capacityUnits - 1);
    char* buffer = out.GetBuffer();
    for (std::size_t i = 0; i < written; ++i) {
        const std::size_t digit = first + i;
        const unsigned char byte = data[digit / 2];
        PutUnit(buffer, i, DIGITS[digit % 2 == 0 ? byte >> 4 : byte & 0xF], out);
    }
    PutUnit(buffer, written, '\0', out);
    // Splits the digit position back into byte and digit. For the bytes AB CD and room for four
    // characters, the first piece is ABC and next is 3, saved as byte 1, digit 1; the second piece
    // starts at 2 * 1 + 1 = 3 and delivers D.
    const std::size_t next = first + written;
    Advance(out, next / 2, static_cast<std::uint32_t>(next % 2),
            static_cast<std::int64_t>((remaining - written) * unitSize));
    return written < remaining ? ConversionResult::StringTruncation() : nullptr;
}

}  // namespace Kit
