/*
 * Reads a Bind body front to back under two layouts, with and without type OIDs, and takes the
 * first that uses up the body exactly. A reading that runs short, meets an impossible length or
 * leaves bytes over counts as failed, and only when both fail does the caller get a ProtocolError.
 */
#include "BindMessage.h"

#include "WireMessage.h"

namespace testserver {
namespace {

std::optional<BindMessage> tryParse(const std::string& body, bool withTypeOids) {
    try {
        MessageReader reader(body);
        BindMessage bind;
        bind.portal = reader.str();
        bind.statement = reader.str();
        int16_t formatCount = reader.int16();
        for (int i = 0; i < formatCount; ++i) bind.formats.push_back(reader.int16());
        int16_t count = reader.int16();
        if (count < 0) return std::nullopt;
        if (withTypeOids)
            for (int i = 0; i < count; ++i) bind.typeOids.push_back(static_cast<uint32_t>(reader.int32()));
        for (int i = 0; i < count; ++i) {
            int32_t length = reader.int32();
            if (length < -1) return std::nullopt;
            // -1 marks a NULL and has no bytes behind it, while 0 is an empty string.
            if (length == -1) bind.values.emplace_back(std::nullopt);
            else bind.values.emplace_back(reader.bytes(static_cast<size_t>(length)));
        }
        int16_t resultFormats = reader.int16();
        if (resultFormats < 0) return std::nullopt;
        for (int i = 0; i < resultFormats; ++i) reader.int16();
        if (!reader.atEnd()) return std::nullopt;
        return bind;
    } catch (const ProtocolError&) {
        return std::nullopt;
    }
}

}  // namespace

BindMessage parseBind(const std::string& body) {
    // Without parameters both layouts are the same, so the first reading serves and typeOids stays
    // empty.
    if (auto bind = tryParse(body, true)) return *bind;
    if (auto bind = tryParse(body, false)) return *bind;
    throw ProtocolError("malformed bind message");
}

}  // namespace testserver
