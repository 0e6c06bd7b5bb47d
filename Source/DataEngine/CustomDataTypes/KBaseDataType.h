#pragma once

#include "SqlData.h"
#include "WString.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestova {

// A value that keeps its text beside its binary form and converts between the two only when one
// side is needed: the server's (or the application's) text is parsed on the first GetBuffer, and
// the text is rebuilt from the value only once the value may have changed.
//
// The text is owned (allocated here) or borrowed (a result cell or an application buffer, valid
// while that row or parameter is processed, never written to). Parsing reads at most the text
// length: the text need not end with a NUL.
class KBaseDataType : public Kit::SqlData {
public:
    ~KBaseDataType() override;

    // Parses a pending text first; the caller gets a writable value, so the text becomes stale.
    // A parse error throws and leaves the marks as they were.
    void* GetBuffer() final;

    // Rebuilds the text from the value. Does not clear the marks.
    virtual void InitializeCharBuffer() = 0;

    const char* GetText() const { return m_text; }
    uint64_t GetTextLength() const { return m_textLength; }
    bool IsTextStale() const { return m_textStale; }
    bool IsTextPending() const { return m_textPending; }

    // Takes text that someone else owns as the value's pending text, dropping an owned one.
    void SetBorrowedText(const char* text, uint64_t length);
    // Takes a new[] array as the value's pending text.
    void SetOwnedText(char* text, uint64_t length);
    // Rebuilds a stale text and clears both marks: the text now shows the value.
    void RefreshText();
    // Checks a result cell's text at fetch, so that a malformed value fails there: parses it
    // (GetBuffer), unless the class can check it without building the value. A value only text
    // can hold stays text.
    virtual void CheckFetchedText();

protected:
    KBaseDataType(Kit::SqlTypeMetadata* metadata, uint32_t dataLength, uint64_t textCapacity);

    // Parses the text (m_text, m_textLength) into the value; throws on malformed text.
    virtual void ParseText() = 0;
    // For a text that holds a value of the server's type that the binary value cannot (a date past
    // every date, a number that is none): the SQLSTATE of asking for the binary value. Null for
    // every other text.
    virtual const char* TextOnlyValueState() const { return nullptr; }
    virtual void* GetValue() = 0;
    // GetBuffer without a text to parse hands out the value for writing: what only the parsed
    // text carried (a time zone) no longer belongs to it.
    virtual void DropTextOnlyParts() {}

    // A writable owned buffer for a text of up to length characters and its NUL: the owned text
    // when it is large enough, else a new one of at least the class's capacity.
    char* PrepareOwnedText(uint64_t length);
    // Formats into an owned buffer sized for the result and makes it the text.
    void FormatOwnedText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Copies length characters into an owned buffer (adding the NUL) and makes them the text.
    void CopyToOwnedText(const char* text, uint64_t length);
    void ReleaseText();
    // Takes a new[] array as the text that shows the value.
    void AdoptOwnedText(char* text, uint64_t length);
    // Throws the value error: the SQLSTATE, the driver's message key and one parameter.
    [[noreturn]] static void ThrowValueError(const char* sqlState, const Kit::WString& messageKey,
                                             const std::string& parameter);
    // The text as a NUL-terminated copy of at most the text length, for the C parsers.
    std::string CopyText() const;

    const char* m_text;
    uint64_t m_textLength;
    const uint64_t m_textCapacity;
    bool m_ownsText;
    bool m_textStale;
    bool m_textPending;

private:
    void TakeNewText();
    // GetBuffer once the text is known to fit the value: parses a pending text, else drops what
    // only the text carried.
    void TakeValueForWriting();

    uint64_t m_ownedSize;
};

} // namespace Kestova
