/*
 * Turns a conversion outcome code into what a diagnostic record needs: its SQLSTATE, its message
 * and whether it is a warning. The named factories all go through Make, so a result carries
 * nothing but its code, and the other answers are worked out from that code on request.
 * GetSqlState, GetMessage and IsWarning each test the code on their own, so a new code has to be
 * added to all that concern it.
 */
#include "ConversionResult.h"

namespace Kit {

namespace {

// Allocates a new object on each call, which the caller then owns; no result is shared between
// conversions.
std::unique_ptr<ConversionResult> Make(ConversionResult::Code code)
{
    return std::make_unique<ConversionResult>(code);
}

}  // namespace

std::unique_ptr<ConversionResult> ConversionResult::StringTruncation() { return Make(Code::StringTruncation); }
std::unique_ptr<ConversionResult> ConversionResult::FractionalTruncation() { return Make(Code::FractionalTruncation); }
std::unique_ptr<ConversionResult> ConversionResult::RightTruncation() { return Make(Code::RightTruncation); }
std::unique_ptr<ConversionResult> ConversionResult::NumericOutOfRange() { return Make(Code::NumericOutOfRange); }
std::unique_ptr<ConversionResult> ConversionResult::InvalidDatetimeFormat() { return Make(Code::InvalidDatetimeFormat); }
std::unique_ptr<ConversionResult> ConversionResult::DatetimeOverflow() { return Make(Code::DatetimeOverflow); }
std::unique_ptr<ConversionResult> ConversionResult::IntervalFieldOverflow() { return Make(Code::IntervalFieldOverflow); }
std::unique_ptr<ConversionResult> ConversionResult::InvalidCharacterValue() { return Make(Code::InvalidCharacterValue); }
std::unique_ptr<ConversionResult> ConversionResult::CharacterNotInRepertoire()
{
    return Make(Code::CharacterNotInRepertoire);
}

const char* ConversionResult::GetSqlState() const
{
    // There is no default label, so a compiler that reports unhandled enumerators can point at a
    // Code added without a state.
    switch (m_code) {
    case Code::StringTruncation:
        return "01004";
    case Code::FractionalTruncation:
        return "01S07";
    case Code::RightTruncation:
        return "22001";
    case Code::NumericOutOfRange:
        return "22003";
    case Code::InvalidDatetimeFormat:
        return "22007";
    case Code::DatetimeOverflow:
        return "22008";
    case Code::IntervalFieldOverflow:
        return "22015";
    case Code::InvalidCharacterValue:
        return "22018";
    case Code::CharacterNotInRepertoire:
        return "22021";
    }
    // Reached only if m_code holds a value outside the enumerators; HY000 is ODBC's general error
    // state.
    return "HY000";
}

const char* ConversionResult::GetMessage() const
{
    switch (m_code) {
    // This text differs from the one for RightTruncation by a single word ("truncated" against
    // "truncation"), so tell the two apart by state or code.
    case Code::StringTruncation:
        return "String data, right truncated";
    case Code::FractionalTruncation:
        return "Fractional truncation";
    case Code::RightTruncation:
        return "String data, right truncation";
    case Code::NumericOutOfRange:
        return "Numeric value out of range";
    case Code::InvalidDatetimeFormat:
        return "Invalid datetime format";
    case Code::DatetimeOverflow:
        return "Datetime field overflow";
    case Code::IntervalFieldOverflow:
        return "Interval field overflow";
    case Code::InvalidCharacterValue:
        return "Invalid character value for cast specification";
    case Code::CharacterNotInRepertoire:
        return "Character not in repertoire";
    }
    return "General error";
}

bool ConversionResult::IsWarning() const
{
    // These are the two codes whose state begins with 01. StringTruncation (01004) gives true,
    // while RightTruncation (22001) gives false although both report text that was cut.
    return m_code == Code::StringTruncation || m_code == Code::FractionalTruncation;
}

}  // namespace Kit
