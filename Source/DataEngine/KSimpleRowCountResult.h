#pragma once

#include "DSISimpleRowCountResult.h"
#include "KNextResultHolder.h"

#include <cstdint>

namespace Kestova {

// A statement's row count with its link in the chain of one text's results. Built with all ones
// while the count is not known yet.
class KSimpleRowCountResult : public Kit::DSISimpleRowCountResult, public KNextResultHolder {
public:
    explicit KSimpleRowCountResult(uint64_t rowCount) : Kit::DSISimpleRowCountResult(rowCount) {}
};

} // namespace Kestova
