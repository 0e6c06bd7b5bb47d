#pragma once
// The outcome of one conversion that did not simply succeed: a warning (the
// value was delivered, shortened) or an error (nothing usable was delivered).
// Converters return null for plain success, so the common path allocates nothing.

#include <memory>

namespace Kit {

class ConversionResult {
public:
    enum class Code {
        StringTruncation,        // 01004
        FractionalTruncation,    // 01S07
        RightTruncation,         // 22001
        NumericOutOfRange,       // 22003
        InvalidDatetimeFormat,   // 22007
        DatetimeOverflow,        // 22008
        IntervalFieldOverflow,   // 22015
        InvalidCharacterValue,   // 22018
        CharacterNotInRepertoire,  // 22021
    };

    explicit ConversionResult(Code code) : m_code(code) {}

    static std::unique_ptr<ConversionResult> StringTruncation();
    static std::unique_ptr<ConversionResult> FractionalTruncation();
    static std::unique_ptr<ConversionResult> RightTruncation();
    static std::unique_ptr<ConversionResult> NumericOutOfRange();
    static std::unique_ptr<ConversionResult> InvalidDatetimeFormat();
    static std::unique_ptr<ConversionResult> DatetimeOverflow();
    static std::unique_ptr<ConversionResult> IntervalFieldOverflow();
    static std::unique_ptr<ConversionResult> InvalidCharacterValue();
    static std::unique_ptr<ConversionResult> CharacterNotInRepertoire();

    Code GetCode() const { return m_code; }
    // The five-character SQLSTATE of the diagnostic record.
    const char* GetSqlState() const;
    // The standard text of that SQLSTATE.
    const char* GetMessage() const;
    // Warnings (01xxx) leave a delivered value; errors do not.
    bool IsWarning() const;

private:
    Code m_code;
};

using ConversionResultPtr = std::unique_ptr<ConversionResult>;

}  // namespace Kit
