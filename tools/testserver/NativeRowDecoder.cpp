/*
 * Cuts a byte stream that arrives in arbitrary pieces into rows. The header is read once and sets
 * columns_; after that takeRows returns the rows that are complete. pos_ moves only past a whole
 * header or row, so an unfinished one stays in pending_ and is read again from its start on a
 * later call. Malformed data throws ProtocolError.
 */
#include "NativeRowDecoder.h"

#include "WireMessage.h"

namespace testserver {
namespace {

const char kSignature[] = {'N', 'A', 'T', 'I', 'V', 'E', '\n', '\xff', '\r', '\n', '\0'};
constexpr size_t kSignatureSize = sizeof kSignature;
// Signature, the byte count of the rest, the version and a zero byte, the column count.
constexpr size_t kHeaderFixedSize = kSignatureSize + 4 + 2 + 1 + 2;

}  // namespace

std::vector<NativeRowDecoder::Row> NativeRowDecoder::takeRows() {
    std::vector<Row> rows;
    if (columns_ == 0 && !readHeader()) return rows;
    Row row;
    while (readRow(row)) rows.push_back(std::move(row));
    // Erased once for all rows, so the remaining bytes are moved only once per call.
    pending_.erase(0, pos_);
    pos_ = 0;
    return rows;
}

bool NativeRowDecoder::readHeader() {
    if (!available(kHeaderFixedSize)) return false;
    if (pending_.compare(pos_, kSignatureSize, kSignature, kSignatureSize) != 0)
        throw ProtocolError("native row stream: bad signature");
    const size_t columns = uint16At(pos_ + kSignatureSize + 7);
    const int32_t rest = int32At(pos_ + kSignatureSize);
    const int16_t version = static_cast<int16_t>(uint16At(pos_ + kSignatureSize + 4));
    // The count covers what follows it: version, zero byte and column count make 5, plus 4 per
    // column, so 17 for three columns.
    if (columns == 0 || rest != static_cast<int32_t>(4 * columns + 5) || version != 1 ||
        pending_[pos_ + kSignatureSize + 6] != 0)
        throw ProtocolError("native row stream: bad header");
    if (!available(kHeaderFixedSize + 4 * columns)) return false;
    for (size_t i = 0; i < columns; ++i)
        if (int32At(pos_ + kHeaderFixedSize + 4 * i) != -1)
            throw ProtocolError("native row stream: only variable-width columns are supported");
    pos_ += kHeaderFixedSize + 4 * columns;
    columns_ = columns;
    return true;
}

// The row length excludes its own four bytes and the null bitmap, which has one bit per column
// rounded up to bytes: 9 columns take 2.
bool NativeRowDecoder::readRow(Row& row) {
    const size_t bitmapSize = (columns_ + 7) / 8;
    if (!available(4)) return false;
    const int32_t rowLength = int32At(pos_);
    // Checked before the cast to size_t, which would turn a negative length into a huge one.
    if (rowLength < 0) throw ProtocolError("native row stream: negative row length");
    if (!available(4 + bitmapSize + static_cast<size_t>(rowLength))) return false;
    const size_t bitmap = pos_ + 4;
    size_t at = bitmap + bitmapSize;
    const size_t end = at + static_cast<size_t>(rowLength);
    row.assign(columns_, std::nullopt);
    for (size_t i = 0; i < bitmapSize * 8; ++i) {
        // The highest bit comes first: column 0 is 0x80 of byte 0, column 9 is 0x40 of byte 1.
        const bool null = (static_cast<uint8_t>(pending_[bitmap + i / 8]) & (0x80u >> (i % 8))) != 0;
        if (i >= columns_) {
            if (null) throw ProtocolError("native row stream: bitmap bits set beyond the last column");
            continue;
        }
        if (null) continue;
        // at never passes end, so the unsigned difference cannot wrap.
        if (end - at < 4) throw ProtocolError("native row stream: values overrun the row length");
        const int32_t length = int32At(at);
        at += 4;
        if (length < 0 || end - at < static_cast<size_t>(length))
            throw ProtocolError("native row stream: bad value length");
        // A zero length gives an empty string, distinct from the nullopt of a null.
        row[i] = pending_.substr(at, static_cast<size_t>(length));
        at += static_cast<size_t>(length);
    }
    if (at != end) throw ProtocolError("native row stream: row length does not match its values");
    pos_ = end;
    return true;
}

int32_t NativeRowDecoder::int32At(size_t at) const {
    uint32_t value = 0;
    // Little-endian: bytes 05 01 00 00 give 261. The uint8_t cast prevents sign extension from a
    // signed char.
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(pending_[at + i])) << (8 * i);
    return static_cast<int32_t>(value);
}

uint16_t NativeRowDecoder::uint16At(size_t at) const {
    return static_cast<uint16_t>(static_cast<uint8_t>(pending_[at]) | static_cast<uint8_t>(pending_[at + 1]) << 8);
}

}  // namespace testserver
