/*
 * Ends a text parse by turning its outcome into a return value or an exception. The family and the
 * kind of failure together pick the SQLSTATE and the message key.
 */
#include "ValueTextError.h"

#include "ErrorException.h"

namespace Kit {

bool CheckParse(ParseOutcome outcome, ValueFamily family, const char* text, size_t length, bool throwOnError)
{
    if (outcome == ParseOutcome::OK) {
        return true;
    }
    if (!throwOnError) {
        return false;
    }
    struct Failure {
        DiagState state;
        const char* key;
    };
    // From here on the outcome is a failure, and one that isn't BAD_FORMAT is reported as out of
    // range.
    const bool badFormat = (outcome == ParseOutcome::BAD_FORMAT);
    Failure failure{};
    switch (family) {
    case ValueFamily::DATETIME:
        failure = badFormat ? Failure{DIAG_INVALID_DATETIME_FORMAT, "InvalidDatetimeFormat"}
                            : Failure{DIAG_DATETIME_FIELD_OVERFLOW, "DatetimeFieldOverflow"};
        break;
    case ValueFamily::INTERVAL:
        failure = badFormat ? Failure{DIAG_INVALID_CHAR_VAL_FOR_CAST, "InvalidIntervalFormat"}
                            : Failure{DIAG_INTERVAL_FIELD_OVERFLOW, "IntervalFieldOverflow"};
        break;
    case ValueFamily::NUMERIC:
        failure = badFormat ? Failure{DIAG_INVALID_CHAR_VAL_FOR_CAST, "InvalidCharValForCast"}
                            : Failure{DIAG_NUMERIC_VAL_OUT_OF_RANGE, "NumericValOutOfRange"};
        break;
    }
    // The rejected text may hold malformed UTF-8; the strict WString constructor would then throw
    // its own encoding error instead of this one.
    throw ErrorException(failure.state, ErrorException::KIT_COMPONENT, failure.key,
                         {WString::FromBytesReplacing(text ? text : "", text ? length : 0, ENC_UTF8)});
}

} // namespace Kit
