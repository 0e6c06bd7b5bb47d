/*
 * Stands in for the driver kit around a query executor, so that a test can supply input and read
 * back what the executor did. Sets holds the rows and, on each Next, loads one row into its Source
 * objects, from which the executor takes the values. Manager creates such sources on registration,
 * and the executor's description of a parameter ends up in their public fields. Results are
 * collected by Statuses, RecordingListener and the log inside TestStatement. DriverSettings has to
 * exist before the driver reads its settings file.
 */
#pragma once
// What the kit hands a query executor, reduced to what a test needs: parameter sources with
// values, parameter sets, a status array, a warning listener, a log, and a statement whose parent
// is a real connection object.

#include "AttributeData.h"
#include "DSIStatement.h"
#include "DriverStack.h"
#include "ErrorException.h"
#include "IParameterManager.h"
#include "IParameterSetIter.h"
#include "IParameterSetStatusSet.h"
#include "IWarningListener.h"
#include "KConnection.h"
#include "SqlVariableLengthData.h"

#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ExecutorTest {

// Collects formatted log lines for later searching. Function entrances and error objects are not
// recorded.
class RecordingLog : public Kit::ILogger {
public:
    Kit::LogLevel GetLogLevel() const override { return m_level; }
    void SetLogLevel(Kit::LogLevel level) override { m_level = level; }
    void LogLine(Kit::LogLevel level, const char*, const char*, const char*, const char* format,
                 va_list args) override
    {
        if (level > m_level) {
            return;
        }
        char line[4096];
        // Messages longer than 4095 characters are cut, so a search for text beyond that finds
        // nothing.
        std::vsnprintf(line, sizeof line, format, args);
        lines.push_back(line);
    }
    void LogFunctionEntrance(const char*, const char*, const char*) override {}
    void LogError(const char*, const char*, const char*, const Kit::ErrorException&) override {}

    // The text must lie within a single line; a match across two lines is not found.
    bool Has(const std::string& text) const
    {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> lines;

private:
    // Off at the start: a test that wants lines must raise the level before the executor runs.
    Kit::LogLevel m_level = Kit::LOG_OFF;
};

struct Warning {
    std::string sqlState;
    int32_t nativeCode;
    std::string text;
};

// Takes all four ways of posting a warning into one list, in the order they arrive. The row and
// column arguments of the preformatted ones are dropped.
class RecordingListener : public Kit::IWarningListener {
public:
    void PostWarning(const Kit::ErrorException& warning, Kit::DiagState state) override
    {
        warnings.push_back({Kit::GetSqlStateText(state), warning.GetNativeErrorCode(), TextOf(warning)});
    }
    void PostWarning(const Kit::ErrorException& warning, const Kit::SQLState& state) override
    {
        warnings.push_back({state.GetText(), warning.GetNativeErrorCode(), TextOf(warning)});
    }
    void PostPreformattedWarning(Kit::DiagState state, int32_t nativeCode, const Kit::WString& text, int64_t,
                                 int32_t) override
    {
        warnings.push_back({Kit::GetSqlStateText(state), nativeCode, text.GetAsUTF8()});
    }
    void PostPreformattedWarning(const Kit::SQLState& state, int32_t nativeCode, const Kit::WString& text, int64_t,
                                 int32_t) override
    {
        warnings.push_back({state.GetText(), nativeCode, text.GetAsUTF8()});
    }

    std::vector<Warning> warnings;

private:
    // Joins the key or text and the parameters with spaces: key "A" with parameters "x" and "y"
    // gives "A x y". A test can thus check both in one string.
    static std::string TextOf(const Kit::ErrorException& warning)
    {
        std::string text = warning.GetMessageKeyOrText().GetAsUTF8();
        for (const Kit::WString& param : warning.GetMessageParams()) {
            text += " " + param.GetAsUTF8();
        }
        return text;
    }
};

// One parameter: its description as the executor gives it, and the value of the current set.
class Source : public Kit::IParameterSource {
public:
    explicit Source(uint16_t number) : m_number(number), m_metadata(SQL_VARCHAR, false), m_value(&m_metadata) {}

    void SetNullable(Kit::DSINullable value) override { nullable = value; }
    void SetSQLType(int16_t type) override { sqlType = type; }
    void SetParameterType(Kit::DSIParameterType type) override { direction = type; }
    void SetUnsigned(bool value) override { isUnsigned = value; }
    void SetLength(uint64_t value) override { length = value; }
    void SetIntervalPrecision(int16_t value) override { intervalPrecision = value; }
    void SetPrecision(int16_t value) override { precision = value; }
    void SetScale(int16_t value) override { scale = value; }
    // The type the executor described, else that of the test's text values.
    int16_t GetSqlType() override { return sqlType != 0 ? sqlType : SQL_VARCHAR; }
    uint16_t GetParameterNumber() override { return m_number; }
    Kit::DSINullable IsNullable() override { return nullable; }
    bool IsPushedValue() override { return pushed; }
    bool IsInputDefaultValue() override { return false; }
    Kit::SqlData* GetInputSqlData() override
    {
        // The failure comes when the value is read, not when the set is loaded, so an executor
        // meets it in the middle of its work on a set.
        if (invalid) {
            throw Kit::ErrorException(Kit::DIAG_INVALID_CHAR_VAL_FOR_CAST, Kit::ErrorException::KIT_COMPONENT,
                                      Kit::WString("InvalidCharValForCast"));
        }
        return &m_value;
    }

    // The value of the current set: text, or NULL; invalid values fail conversion.
    void Set(const std::optional<std::string>& text)
    {
        // Clears the mark left by an earlier set. A caller that wants an invalid value must
        // therefore set the mark after this call.
        invalid = false;
        // NULL and empty text both get length 0, so the null flag alone tells them apart.
        m_value.SetNull(!text.has_value());
        m_value.SetLength(text ? static_cast<uint32_t>(text->size()) : 0);
        if (text && !text->empty()) {
            // Copies the bytes without a closing null; the length set above says where the text
            // ends. The buffer is fetched after the length is set, so the pointer fits the new
            // size.
            text->copy(static_cast<char*>(m_value.GetBuffer()), text->size());
        }
    }

    // These fields keep their starting values until the executor calls the matching setter.
    // Direction starts as output and isUnsigned as true, so a test that expects a signed input
    // parameter fails if the executor leaves them out.
    Kit::DSINullable nullable = Kit::DSI_NULLABLE_UNKNOWN;
    int16_t sqlType = 0;
    Kit::DSIParameterType direction = Kit::DSI_PARAM_OUTPUT;
    bool isUnsigned = true;
    uint64_t length = 0;
    int16_t intervalPrecision = 0;
    int16_t precision = 0;
    int16_t scale = 0;
    bool pushed = false;
    bool invalid = false;

private:
    uint16_t m_number;
    // Declared before m_value, which is built with a pointer to it.
    Kit::SqlTypeMetadata m_metadata;
    Kit::SqlVariableLengthData m_value;
};

// Owns one source per registration. The sources are held by pointer, so the addresses handed out
// stay valid when the vector grows. Their order is that of registration, whatever the numbers are.
class Manager : public Kit::IParameterManager {
public:
    Kit::IParameterSource* RegisterParameter(uint16_t number) override
    {
        sources.push_back(std::make_unique<Source>(number));
        return sources.back().get();
    }

    std::vector<std::unique_ptr<Source>> sources;
};

// A value in a set: text, NULL, a value the kit cannot convert, or data at execution.
struct Value {
    // Only TEXT carries a text that counts; the helpers below leave it empty for the other kinds.
    enum Kind { TEXT, NULL_VALUE, INVALID, PUSHED } kind;
    std::string text;
};
inline Value Text(const std::string& text) { return {Value::TEXT, text}; }
inline Value Null() { return {Value::NULL_VALUE, ""}; }
inline Value Invalid() { return {Value::INVALID, ""}; }
inline Value Pushed() { return {Value::PUSHED, ""}; }

// The parameter sets of one execution; the sources read the set the iterator stands on.
class Sets : public Kit::IParameterSetIter, public Kit::IParameterSet {
public:
    // Parameters are numbered from 1. Every row must hold at least this many values, since Next
    // reads them by index without a check.
    Sets(int parameters, std::vector<std::vector<Value>> rows) : m_rows(std::move(rows))
    {
        for (int i = 0; i < parameters; ++i) {
            m_sources.push_back(std::make_unique<Source>(static_cast<uint16_t>(i + 1)));
        }
    }

    bool Next() override
    {
        // At the end the sources keep the values of the last row and the index stays put.
        if (m_index >= m_rows.size()) {
            return false;
        }
        // The index moves past the row at once, so GetParameterSetIndex counts from 1: it is 0
        // before the first Next, 1 on the first row and 2 on the second.
        const std::vector<Value>& row = m_rows[m_index++];
        for (size_t i = 0; i < m_sources.size(); ++i) {
            Source& source = *m_sources[i];
            source.pushed = row[i].kind == Value::PUSHED;
            // Invalid and pushed values go in as empty text and not as NULL; the marks on the
            // source tell them apart.
            source.Set(row[i].kind == Value::NULL_VALUE ? std::nullopt : std::optional<std::string>(row[i].text));
            // Must come after Set, which clears this mark.
            source.invalid = row[i].kind == Value::INVALID;
        }
        return true;
    }
    // The iterator is its own set, so a set pointer kept from an earlier row shows the new row
    // after Next.
    Kit::IParameterSet* GetParameterSet() override { return this; }
    uint64_t GetParameterSetIndex() override { return m_index; }
    uint64_t GetParameterSetCount() override { return m_rows.size(); }
    void GetParamSources(std::vector<Kit::IParameterSource*>& sources) override
    {
        for (auto& source : m_sources) {
            // Appends to the caller's list and lends the pointers; the sources stay owned here and
            // are the same for each row.
            sources.push_back(source.get());
        }
    }

    // Counts from 0, so At(0) is parameter number 1. An index out of range throws.
    Source& At(size_t parameter) { return *m_sources.at(parameter); }

private:
    std::vector<std::vector<Value>> m_rows;
    std::vector<std::unique_ptr<Source>> m_sources;
    size_t m_index = 0;
};

// Keeps the last status given for each set number. A set that was never reported has no entry,
// which a test can tell from a reported one.
class Statuses : public Kit::IParameterSetStatusSet {
public:
    void SetStatus(uint64_t setNumber, Kit::DSIParamSetStatus status) override { byNumber[setNumber] = status; }

    std::map<uint64_t, Kit::DSIParamSetStatus> byNumber;
};

// A statement with a log the test reads and the DirectBatchInsert attribute it sets.
class TestStatement : public Kit::DSIStatement {
public:
    explicit TestStatement(Kit::IConnection* connection) : Kit::DSIStatement(connection, true) {}

    Kit::IDataEngine* CreateDataEngine() override { return nullptr; }
    Kit::ILogger* GetLog() override { return &log; }
    Kit::AttributeData* GetCustomProperty(int32_t key) override
    {
        // Another key is marked as a failure, but the call still returns the attribute and the
        // test goes on.
        EXPECT_EQ(key, 12004);
        // Built anew on each call, so a change of directBatchInsert takes effect at the next read.
        // That read also destroys the attribute returned before, so its pointer must not be kept.
        m_directBatchInsert.reset(Kit::AttributeData::MakeNewUInt32AttributeData(directBatchInsert ? 1 : 0));
        return m_directBatchInsert.get();
    }

    RecordingLog log;
    bool directBatchInsert = false;

private:
    std::unique_ptr<Kit::AttributeData> m_directBatchInsert;
};

inline std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads as an empty string.
    return value ? value : "";
}

// The driver-wide settings file, in a private folder: logs off, nothing read from elsewhere.
class DriverSettings {
public:
    DriverSettings()
    {
        char pattern[] = "/tmp/kestova-executor-test.XXXXXX";
        m_path = mkdtemp(pattern);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the variable points to it.
        std::ofstream(m_path + "/kestova.ini") << "[Driver]\nLogLevel=0\nLogPath=" << m_path << "\n";
        // The 1 replaces a value that is already set. The variable holds for the whole process,
        // not just for this object.
        setenv("KESTOVAINI", (m_path + "/kestova.ini").c_str(), 1);
    }
    ~DriverSettings()
    {
        unsetenv("KESTOVAINI");
        // The file has to go first, because rmdir removes only an empty folder.
        std::remove((m_path + "/kestova.ini").c_str());
        rmdir(m_path.c_str());
    }

private:
    std::string m_path;
};

} // namespace ExecutorTest
