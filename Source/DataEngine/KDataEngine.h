#pragma once

#include "DSIDataEngine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Kestova {

class KQueryExecutor;
struct KSettings;

// A statement's data engine: prepares the application's SQL on the server and makes the
// catalog tables.
class KDataEngine : public Kit::DSIDataEngine {
public:
    explicit KDataEngine(Kit::IStatement* statement);
    ~KDataEngine() override;

    // Rejects an empty text, escapes NUL characters, translates ODBC escapes, ends the
    // connection's open batch-insert stream and prepares the text under a new plan name. Under
    // direct execution a text the server cannot prepare gives an unprepared executor instead, and
    // a single statement without parameters is left for the executor to prepare and run in one
    // exchange with the server.
    std::unique_ptr<Kit::IQueryExecutor> Prepare(const Kit::WString& sqlQuery) override;
    // Sticky: every later Prepare of this statement is for a direct execution too. The Prepare
    // right after it is the execution's own.
    void SetDirectExecute() override;
    // Keeps the executor, retired, to serve the next Prepare: a statement's texts share one.
    void ReleaseExecutor(std::unique_ptr<Kit::IQueryExecutor> executor) override;
    std::unique_ptr<Kit::DSIMetadataSource> MakeNewMetadataTable(Kit::DSIMetadataTableID tableId,
                                                                 const Kit::DSIMetadataRestrictions& restrictions,
                                                                 const Kit::WString& escapeCharacter,
                                                                 const Kit::WString& identifierQuote,
                                                                 bool filterAsIdentifier) override;

    // A plan name held in place, so that naming a plan allocates nothing.
    struct PlanName {
        static constexpr size_t CAPACITY = 40;
        char text[CAPACITY];
        size_t length;
        std::string_view View() const { return {text, length}; }
    };
    // The plan name of a prepare: "_PLAN", the engine's address as %p prints it, "_" (the
    // prefix, the same for every prepare of an engine) and the connection's plan counter.
    static std::string PlanNamePrefix(const void* engine);
    static PlanName FormatPlanName(const std::string& prefix, int32_t counter);

private:
    // The executor for query: the one the kit handed back last, or a new one.
    std::unique_ptr<KQueryExecutor> NewExecutor(std::string query);

    KSettings* m_settings; // not owned
    const std::string m_planNamePrefix;
    bool m_directExecute;
    // The next Prepare is that of an SQLExecDirect, whose Execute follows at once.
    bool m_executesNext;
    // Retired; see ReleaseExecutor.
    std::unique_ptr<KQueryExecutor> m_spareExecutor;
};

} // namespace Kestova
