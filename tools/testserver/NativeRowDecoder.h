#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testserver {

// Reads the native binary rows a client streams for a batch insert: once a header with the
// column count, then rows of a length, a NULL bitmap and the non-NULL values, each value a
// length and its bytes. Integers are little-endian. The bytes may arrive split across
// copy-data messages at any point; malformed bytes throw ProtocolError.
class NativeRowDecoder {
public:
    using Row = std::vector<std::optional<std::string>>;

    void append(const std::string& bytes) { pending_.append(bytes); }
    // The complete rows since the last call (the header first, when it is complete).
    std::vector<Row> takeRows();
    // Bytes of a header or row that has not arrived whole.
    bool hasIncompleteData() const { return pos_ < pending_.size(); }
    // 0 until the header has been read.
    size_t columnCount() const { return columns_; }

private:
    bool readHeader();
    bool readRow(Row& row);
    bool available(size_t count) const { return pending_.size() - pos_ >= count; }
    int32_t int32At(size_t at) const;
    uint16_t uint16At(size_t at) const;

    std::string pending_;
    size_t pos_ = 0;
    size_t columns_ = 0;
};

}  // namespace testserver
