/*
 * Turns the row numbers the server rejected into an outcome for each parameter set of a batch.
 * ReadRejectedRowNumbers appends, so the numbers of several messages can be gathered before
 * ClassifyBatchRows merges them with the client's own refusals in one pass.
 */
#include "KRejectedRows.h"

#include "Bulkload/ByteBuffer.h"

#include <algorithm>

namespace Kestova {

uint64_t ReadRejectedRowNumbers(Protocol::ByteBuffer& data, std::vector<int64_t>& numbers)
{
    while (data.getAvailable() >= 8) {
        const uint8_t* bytes = data.read(8);
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        }
        numbers.push_back(static_cast<int64_t>(value));
    }
    return data.getAvailable();
}

std::vector<KRowOutcome> ClassifyBatchRows(uint64_t setCount, const std::vector<int64_t>& clientRejected,
                                           std::vector<int64_t> serverRejected, uint64_t rowOffset)
{
    // Matched in ascending order, so that numbers out of order cannot hide a rejected row.
    std::sort(serverRejected.begin(), serverRejected.end());
    std::vector<KRowOutcome> outcomes;
    outcomes.reserve(setCount);
    size_t client = 0;
    size_t server = 0;
    uint64_t sent = 0;
    for (uint64_t set = 1; set <= setCount; ++set) {
        if (client < clientRejected.size() && clientRejected[client] == static_cast<int64_t>(set)) {
            ++client;
            outcomes.push_back(KRowOutcome::ClientRejected);
            continue;
        }
        // Only sent sets take a stream number: with rowOffset 10, three sets and set 2 refused by
        // the client, sets 1 and 3 are rows 11 and 12.
        const int64_t row = static_cast<int64_t>(rowOffset + ++sent);
        // A matched number is not consumed at once but skipped here for the next row, so
        // duplicates do no harm.
        while (server < serverRejected.size() && serverRejected[server] < row) {
            ++server;
        }
        outcomes.push_back(server < serverRejected.size() && serverRejected[server] == row ? KRowOutcome::ServerRejected
                                                                                           : KRowOutcome::Accepted);
    }
    return outcomes;
}

} // namespace Kestova
