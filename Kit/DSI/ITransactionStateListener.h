#pragma once

namespace Kit {

// Told by the driver when a transaction begins or ends, so that the API layer knows
// whether the connection has work pending (SQLDisconnect and SQLEndTran depend on it).
class ITransactionStateListener {
public:
    virtual ~ITransactionStateListener() = default;

    virtual void NotifyBeginTransaction() = 0;
    // ownEnd: the transaction ended by this connection's own commit (SQLEndTran), not by
    // the server on its own.
    virtual void NotifyCommit(bool ownEnd) = 0;
    virtual void NotifyRollback(bool ownEnd) = 0;
};

} // namespace Kit
