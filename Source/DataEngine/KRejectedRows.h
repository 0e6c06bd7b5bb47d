#pragma once

#include <cstdint>
#include <vector>

namespace Protocol {
class ByteBuffer;
}

namespace Kestova {

// What became of one parameter set of a streamed batch.
enum class KRowOutcome { Accepted, ClientRejected, ServerRejected };

// Appends the row numbers of a rejected-rows message (signed 64-bit little-endian, one after
// the other) to numbers; returns the count of trailing bytes too few to form a number, which
// are left unread.
uint64_t ReadRejectedRowNumbers(Protocol::ByteBuffer& data, std::vector<int64_t>& numbers);

// The outcome of each of the batch's setCount parameter sets, in order. clientRejected holds
// the set numbers (from 1, ascending) that were never sent; serverRejected the stream row
// numbers (from 1, counted over the whole stream) the server refused. The sent sets have the
// stream row numbers rowOffset + 1, rowOffset + 2, ... in order; a server number that names
// none of them marks nothing.
std::vector<KRowOutcome> ClassifyBatchRows(uint64_t setCount, const std::vector<int64_t>& clientRejected,
                                           std::vector<int64_t> serverRejected, uint64_t rowOffset);

} // namespace Kestova
