/*
 * Loads a message file whole into memory and runs it through expat in one call, collecting the
 * text of Message elements under their Key attribute. The three callbacks share one ParseState
 * passed as user data: the start handler opens a message, the text handler appends to it, and the
 * end handler stores it. Failures to read or parse leave as an ErrorException with the path in its
 * text.
 */
#include "MessageFileParser.h"

#include "ErrorException.h"

#include <climits>
#include <cstring>
#include <expat.h>
#include <fstream>
#include <memory>
#include <sstream>

namespace Kit {
namespace {

// The key and text belong to the message being read and mean something only while inMessage is
// set.
struct ParseState {
    std::map<std::u16string, WString> messages;
    bool inMessage = false;
    std::string key;
    std::string text;
};

void XMLCALL OnStart(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    ParseState& state = *static_cast<ParseState*>(userData);
    if (std::strcmp(name, "Message") != 0) {
        return;
    }
    state.inMessage = true;
    state.key.clear();
    state.text.clear();
    // expat passes attributes as alternating names and values ended by a null pointer, hence the
    // step of 2.
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
        if (std::strcmp(attributes[i], "Key") == 0) {
            state.key = attributes[i + 1];
        }
    }
}

void XMLCALL OnEnd(void* userData, const XML_Char* name)
{
    ParseState& state = *static_cast<ParseState*>(userData);
    if (state.inMessage && std::strcmp(name, "Message") == 0) {
        // A message without a key, or with an empty one, is dropped; for a repeated key the last
        // text wins.
        if (!state.key.empty()) {
            // expat hands over UTF-8 whatever the file's declared encoding.
            state.messages[WString(state.key).GetUTF16()] = WString(state.text);
        }
        state.inMessage = false;
    }
}

// expat may deliver one element's text in several pieces, and the piece is not null-terminated, so
// it is appended by length.
void XMLCALL OnText(void* userData, const XML_Char* text, int length)
{
    ParseState& state = *static_cast<ParseState*>(userData);
    if (state.inMessage) {
        state.text.append(text, static_cast<size_t>(length));
    }
}

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// The path comes from the file system and need not be valid UTF-8, so it goes through the
// replacing conversion.
[[noreturn]] void ThrowFileError(const std::string& path, const std::string& reason)
{
    throw ErrorException(false, DIAG_GENERAL_ERROR, 0,
                         WString::FromBytesReplacing(path.data(), path.size(), ENC_UTF8) +
                             WString(": " + reason));
}

} // namespace

std::map<std::u16string, WString> ParseMessageFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ThrowFileError(path, "the message file cannot be read");
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::string xml = content.str();
    // XML_Parse takes its length as an int; the check keeps the cast below from changing the size.
    if (xml.size() > static_cast<size_t>(INT_MAX)) {
        ThrowFileError(path, "the message file is too large");
    }

    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(XML_ParserCreate(nullptr));
    ParseState state;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
    // XML_TRUE marks this as the final piece, so a truncated or empty document is an error here.
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) {
        ThrowFileError(path, "malformed message file at line " +
                                 std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                                 XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
    // The map is a member, not a local variable, so without the move it would be copied.
    return std::move(state.messages);
}

} // namespace Kit
