#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testserver {

// A Bind as the client sends it: the parameter type OIDs, when given, stand between the
// parameter count and the values.
struct BindMessage {
    std::string portal;
    std::string statement;
    std::vector<int16_t> formats;
    std::vector<uint32_t> typeOids;  // empty when the client sent none
    std::vector<std::optional<std::string>> values;
};

// Whether the type OIDs are present is told by which reading ends exactly at the end of the body.
BindMessage parseBind(const std::string& body);

}  // namespace testserver
