#pragma once

#include "IParameterManager.h"
#include "IResult.h"
#include "IParameterSetIter.h"
#include "IParameterSetStatusSet.h"
#include "IWarningListener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KitMock {

// The parameter side of the mock's executor. A statement's parameters are its '?' marks, each
// described as VARCHAR(255), nullable; "FAIL SET n" in the text makes set n fail, "LOST AT SET n"
// makes the execution throw 08S01 once it has taken set n (0: before taking any). Every value
// that reaches the driver is recorded as "<SQL type>:<value as text>" ("NULL" for NULL), the
// pieces put at execution joined, so tests see exactly what the kit delivered.
class MockParameterCheck {
public:
    explicit MockParameterCheck(const std::string& query);

    std::uint16_t GetNumParams() const { return m_numParams; }
    void PopulateParameters(Kit::IParameterManager* manager) const;
    void PushParamData(std::uint64_t setNumber, Kit::IParameterSource* source);

    // Walks the input sets, records each one and sets its status; the failing set gets the
    // error status and a 01000 warning "Set <n> failed" with its number as row.
    void Execute(Kit::IWarningListener* listener, Kit::IParameterSetIter* inputs,
                 Kit::IParameterSetStatusSet* statuses);

    // The values of each set of the last execution that did not fail, in set order.
    const std::vector<std::vector<std::string>>& Sets() const { return m_sets; }

    // The result of the last execution: for a "SELECT", a result set with a row of the values
    // of each set that went through (none before the first execution); otherwise their count.
    std::unique_ptr<Kit::IResult> MakeResult() const;

    // The sets of the last execution in this process that had parameters, for applications
    // that cannot read an array's results themselves (see "SELECT LAST SETS").
    static std::vector<std::vector<std::string>> LastSets();

private:
    // Throws 08S01 when the text loses the connection at this set.
    void LoseConnectionAt(std::uint64_t set) const;

    std::uint16_t m_numParams = 0;
    bool m_echoes = false;
    std::uint64_t m_failingSet = 0;
    std::optional<std::uint64_t> m_lostSet;
    std::map<std::pair<std::uint64_t, std::uint16_t>, std::string> m_pushed;
    std::vector<std::vector<std::string>> m_sets;
};

} // namespace KitMock
