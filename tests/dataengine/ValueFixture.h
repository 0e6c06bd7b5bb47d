#pragma once

#include "ErrorException.h"
#include "KBaseDataType.h"
#include "KSqlDataFactory.h"
#include "KTypeUtilities.h"
#include "TDWDate.h"
#include "TDWInterval.h"
#include "TDWTime.h"
#include "TDWTimestamp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A column of one SQL type with the driver's value for it, as a result set holds them.
struct Column {
    explicit Column(int16_t sqlType, int16_t precision = 6) : metadata(sqlType, false)
    {
        metadata.SetPrecision(precision);
        value = Kestova::KSqlDataFactory().CreateNewSqlData(&metadata);
    }

    // Puts a cell's text into the value, parsing it (string conversion on).
    // The cell stays with the column, as a result keeps its current rows.
    void Fetch(const std::string& text)
    {
        cell = text;
        Kestova::KTypeUtilities::Convert(cell.data(), cell.size(), value.get(), 0, 0, -1, false);
    }

    Kestova::KBaseDataType& Typed() { return dynamic_cast<Kestova::KBaseDataType&>(*value); }

    template <typename T>
    T& Binary()
    {
        return *static_cast<T*>(value->GetBuffer());
    }

    // The text character output shows.
    std::string Text()
    {
        Typed().RefreshText();
        return std::string(Typed().GetText(), Typed().GetTextLength());
    }

    Kit::SqlTypeMetadata metadata;
    std::string cell;
    std::unique_ptr<Kit::SqlData> value;
};

// The SQLSTATE an ErrorException from the call carries; "" when nothing was thrown.
template <typename Call>
std::string SqlStateOf(Call call)
{
    try {
        call();
    } catch (const Kit::ErrorException& error) {
        return error.GetSqlState();
    }
    return "";
}
