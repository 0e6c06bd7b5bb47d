// Error texts and error fields of a result.

#include "libpq-int.h"

#include <cstring>

// Stores a result's error text and its coded error fields, and reads them back. The writers take
// their memory from the result's own blocks, so nothing is freed singly and the texts go when
// PQclear or PQclearTuples releases those blocks. If memory runs out, setting a text leaves none,
// while appending or saving a field leaves the result as it was.
void pqSetResultError(pg_result* res, const char* msg)
{
    if (res == NULL)
    {
        return;
    }
    res->errorText = (msg != NULL && msg[0] != '\0') ? pqResultStrdup(res, msg) : NULL;
}

void pqCatenateResultError(pg_result* res, const char* msg)
{
    if (res == NULL || msg == NULL)
    {
        return;
    }
    const char* old = res->errorText != NULL ? res->errorText : "";
    const size_t oldLength = std::strlen(old);
    const size_t addLength = std::strlen(msg);
    // The old text stays in its block until the result is cleared, so repeated appends add up.
    char* joined = static_cast<char*>(pqResultAlloc(res, oldLength + addLength + 1, false));
    if (joined == NULL)
    {
        return;
    }
    std::memcpy(joined, old, oldLength);
    std::memcpy(joined + oldLength, msg, addLength + 1);
    res->errorText = joined;
}

void pqSaveMessageField(pg_result* res, char code, const char* value)
{
    const size_t textSize = std::strlen(value) + 1;
    // One aligned allocation holds the struct with its text right behind it.
    MessageField* field = static_cast<MessageField*>(pqResultAlloc(res, sizeof(MessageField) + textSize, true));
    if (field == NULL)
    {
        return;
    }
    field->code = code;
    field->text = reinterpret_cast<char*>(field + 1);
    std::memcpy(field->text, value, textSize);
    // New fields go to the front, so for a repeated code PQresultErrorField finds the latest.
    field->next = res->errorFields;
    res->errorFields = field;
}

const char* PQresultErrorMessage(const pg_result* res)
{
    return (res == NULL || res->errorText == NULL) ? "" : res->errorText;
}

const char* PQresultErrorField(const pg_result* res, char fieldCode)
{
    if (res == NULL)
    {
        return NULL;
    }
    for (const MessageField* field = res->errorFields; field != NULL; field = field->next)
    {
        if (field->code == fieldCode)
        {
            return field->text;
        }
    }
    return NULL;
}
