/*
 * Plays the server's side of parameters: it describes them, takes their values and builds a result
 * from what arrived. The constructor reads the parameter count and the faults to act out from the
 * query text. PushParamData gathers pieces before Execute, which walks the sets, records them as
 * text in m_sets and copies the records to a process-wide list; MakeResult then turns m_sets into
 * rows or a count.
 */
#include "MockParameterCheck.h"

#include "DSISimpleRowCountResult.h"
#include "ErrorException.h"
#include "MockResultSet.h"
#include "SqlCData.h"
#include "SqlConverterFactory.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace KitMock {

namespace {

std::mutex g_lastSetsMutex;

std::vector<std::vector<std::string>>& Last()
{
    static std::vector<std::vector<std::string>> sets;
    return sets;
}

// The value as SQL_C_CHAR text, through the kit's own conversions.
std::string TextOf(Kit::SqlData& value)
{
    if (value.IsNull()) {
        return "NULL";
    }
    Kit::SqlCTypeMetadata cType(SQL_C_CHAR, Kit::ENC_UTF8);
    // Room is reserved ahead because the text may be longer than the value: a length of 10 gives
    // 168 bytes. The resize below cuts the text to what was converted.
    std::string text(value.GetLength() * 4 + 128, '\0');
    cType.SetCapacity(static_cast<std::int64_t>(text.size()));
    Kit::SqlCData target(&cType, text.data());
    Kit::SqlConverterFactory factory;
    auto converter = factory.CreateNewSqlToCConverter(value, target, nullptr);
    // A value without a converter, or whose conversion reports something, is recorded as "?" and
    // the execution goes on.
    if (!converter || converter->Convert(value, target)) {
        return "?";
    }
    text.resize(static_cast<std::size_t>(target.GetConvertedLength()));
    return text;
}

std::string Tagged(Kit::IParameterSource& source, const std::string& text)
{
    return std::to_string(source.GetSqlType()) + ":" + text;
}

} // namespace

MockParameterCheck::MockParameterCheck(const std::string& query)
    : m_numParams(static_cast<std::uint16_t>(std::count(query.begin(), query.end(), '?'))),
      m_echoes(query.rfind("SELECT", 0) == 0)
{
    const std::size_t fail = query.find("FAIL SET ");
    if (fail != std::string::npos) {
        // The number starts after the 9 characters of the marker, so "FAIL SET 3" gives 3;
        // strtoull gives 0 if no digits follow.
        m_failingSet = std::strtoull(query.c_str() + fail + 9, nullptr, 10);
    }
    const std::size_t lost = query.find("LOST AT SET ");
    if (lost != std::string::npos) {
        // m_lostSet is optional because 0 is a meaningful set here: it makes Execute throw before
        // the first Next.
        m_lostSet = std::strtoull(query.c_str() + lost + 12, nullptr, 10);
    }
}

void MockParameterCheck::LoseConnectionAt(std::uint64_t set) const
{
    if (m_lostSet == set) {
        throw Kit::ErrorException(false, Kit::SQLState("08S01"), 0, Kit::WString("the mock lost its connection"));
    }
}

void MockParameterCheck::PopulateParameters(Kit::IParameterManager* manager) const
{
    for (std::uint16_t number = 1; number <= m_numParams; ++number) {
        Kit::IParameterSource* source = manager->RegisterParameter(number);
        source->SetNullable(Kit::DSI_NULLABLE);
        source->SetSQLType(SQL_VARCHAR);
        source->SetParameterType(Kit::DSI_PARAM_INPUT);
        source->SetUnsigned(false);
        source->SetLength(255);
    }
}

void MockParameterCheck::PushParamData(std::uint64_t setNumber, Kit::IParameterSource* source)
{
    Kit::SqlData* piece = source->GetInputSqlData();
    // The first piece creates an empty entry and later ones append to it: "ab" then "cd" gives
    // "abcd". NULL replaces whatever was there.
    std::string& value = m_pushed[{setNumber, source->GetParameterNumber()}];
    if (piece->IsNull()) {
        value = "NULL";
    } else {
        value += TextOf(*piece);
    }
}

void MockParameterCheck::Execute(Kit::IWarningListener* listener, Kit::IParameterSetIter* inputs,
                                 Kit::IParameterSetStatusSet* statuses)
{
    m_sets.clear();
    std::vector<Kit::IParameterSource*> sources;
    inputs->GetParameterSet()->GetParamSources(sources);
    LoseConnectionAt(0);
    while (inputs->Next()) {
        const std::uint64_t set = inputs->GetParameterSetIndex();
        LoseConnectionAt(set);
        // A failing set is reported and left out of m_sets, so 3 sets with "FAIL SET 2" leave 2
        // records for MakeResult to count.
        if (set == m_failingSet) {
            statuses->SetStatus(set, Kit::DSI_PARAM_SET_ERROR);
            listener->PostPreformattedWarning(Kit::DIAG_GENERAL_WARNING, 0,
                                              Kit::WString("Set " + std::to_string(set) + " failed"),
                                              static_cast<std::int64_t>(set), -1);
            continue;
        }
        std::vector<std::string> values;
        for (Kit::IParameterSource* source : sources) {
            values.push_back(Tagged(*source, source->IsPushedValue()
                                                 ? m_pushed[{set, source->GetParameterNumber()}]
                                                 : TextOf(*source->GetInputSqlData())));
        }
        m_sets.push_back(std::move(values));
        statuses->SetStatus(set, Kit::DSI_PARAM_SET_SUCCESS);
    }
    m_pushed.clear();
    // Reached only when no set threw, so after a lost connection LastSets still gives the
    // execution before.
    std::lock_guard<std::mutex> lock(g_lastSetsMutex);
    Last() = m_sets;
}

std::vector<std::vector<std::string>> MockParameterCheck::LastSets()
{
    std::lock_guard<std::mutex> lock(g_lastSetsMutex);
    return Last();
}

std::unique_ptr<Kit::IResult> MockParameterCheck::MakeResult() const
{
    if (!m_echoes) {
        return std::make_unique<Kit::DSISimpleRowCountResult>(m_sets.size());
    }
    std::vector<MockColumn> columns;
    for (std::uint16_t number = 1; number <= m_numParams; ++number) {
        columns.push_back({"value", SQL_LONGVARCHAR, 1 << 20});
    }
    // The lambda holds its own copy of the sets, so the result stays readable after the next
    // Execute clears m_sets. Rows and columns count from 0.
    return std::make_unique<MockResultSet>(columns, m_sets.size(),
                                           [sets = m_sets](std::size_t row, std::uint16_t column) {
                                               return std::optional<std::string>(sets[row][column]);
                                           });
}

} // namespace KitMock
