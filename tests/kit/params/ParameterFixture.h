#pragma once
// A prepared statement's parameters without a driver manager: the recording executor
// describes them, the test binds them as SQLBindParameter would, and runs one execution.

#include "DiagnosticListener.h"
#include "ParameterExecution.h"
#include "RecordingExecutor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ParameterFixture : public ::testing::Test {
protected:
    void Prepare(const std::string& query)
    {
        execution.reset();  // before the parameters it binds
        executor = std::make_unique<RecordingExecutor>(query);
        manager = std::make_unique<Kit::ParameterManager>();
        executor->PopulateParameters(manager.get());
        bindings.clear();
        diag.Clear();
    }

    // A bound value: data and its length/indicator (both pointers at the same SQLLEN, as
    // SQLBindParameter sets them).
    Kit::BoundParameter& Bind(SQLSMALLINT cType, SQLSMALLINT sqlType, void* data, SQLLEN* lengths,
                              SQLULEN columnSize = 0, SQLSMALLINT digits = 0, SQLLEN bufferLength = 0)
    {
        Kit::BoundParameter binding;
        binding.cType = cType;
        binding.sqlType = sqlType;
        binding.data = data;
        binding.octetLength = lengths;
        binding.indicator = lengths;
        binding.columnSize = columnSize;
        binding.decimalDigits = digits;
        binding.bufferLength = bufferLength;
        bindings.push_back(binding);
        return bindings.back();
    }

    // Binds and starts an execution; its Start() result.
    SQLRETURN Start()
    {
        execution.reset();
        execution = std::make_unique<Kit::ParameterExecution>(*manager, bindings, shape, factory, &listener, diag);
        return execution->Start();
    }

    SQLRETURN Run()
    {
        const SQLRETURN started = Start();
        return started == SQL_SUCCESS ? execution->Execute(*executor, &listener) : started;
    }

    // SQLSTATEs of the diagnostic records, in order.
    std::vector<std::string> States() const
    {
        std::vector<std::string> states;
        for (SQLSMALLINT i = 1; i <= static_cast<SQLSMALLINT>(diag.Count()); ++i) {
            states.push_back(diag.Record(i)->sqlState);
        }
        return states;
    }

    std::unique_ptr<RecordingExecutor> executor;
    std::unique_ptr<Kit::ParameterManager> manager;
    std::vector<Kit::BoundParameter> bindings;
    Kit::ParameterArrayShape shape;
    Kit::UtilityFactory factory;
    Kit::Diagnostics diag;
    Kit::DiagnosticListener listener{diag};
    std::unique_ptr<Kit::ParameterExecution> execution;
};
