#pragma once

namespace Kit {

// A statement's data engine: prepares and executes queries and serves catalog tables.
// The statement creates it on first need; the API layer owns it.
class IDataEngine {
public:
    virtual ~IDataEngine() = default;
};

} // namespace Kit
