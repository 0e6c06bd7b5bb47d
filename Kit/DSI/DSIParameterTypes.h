#pragma once
// Values that describe parameters and the outcome of each parameter set.

#include <cstdint>

namespace Kit {

enum DSINullable : int32_t {
    DSI_NO_NULLS = 0,
    DSI_NULLABLE = 1,
    DSI_NULLABLE_UNKNOWN = 2,
};

// The ODBC parameter directions (SQL_PARAM_INPUT ...).
enum DSIParameterType : int32_t {
    DSI_PARAM_INPUT = 1,
    DSI_PARAM_INPUT_OUTPUT = 2,
    DSI_PARAM_OUTPUT = 4,
    DSI_PARAM_RETURN_VALUE = 5,
};

enum DSIParamSetStatus : int32_t {
    DSI_PARAM_SET_SUCCESS = 0,
    DSI_PARAM_SET_SUCCESS_WITH_INFO = 1,
    DSI_PARAM_SET_ERROR = 4,
};

}  // namespace Kit
