#pragma once

#include "DSIStatement.h"

#include <cstdint>
#include <memory>

namespace Kestova {

// The object behind one statement handle: creates the statement's data engine and holds the
// driver's own statement attributes, result buffer size (12001) and direct batch insert (12004).
class KStatement : public Kit::DSIStatement {
public:
    explicit KStatement(Kit::IConnection* connection);
    ~KStatement() override;

    KStatement(const KStatement&) = delete;
    KStatement& operator=(const KStatement&) = delete;

    // The caller owns the data engine.
    Kit::IDataEngine* CreateDataEngine() override;
    Kit::AttributeData* GetCustomProperty(int32_t key) override;
    Kit::AttributeType GetCustomPropertyType(int32_t key) override;
    bool IsCustomProperty(int32_t key) override;
    // Takes ownership of value.
    void SetCustomProperty(int32_t key, Kit::AttributeData* value) override;

private:
    [[noreturn]] static void ThrowNotFound(int32_t key);

    std::unique_ptr<Kit::AttributeData> m_trueValue;
    std::unique_ptr<Kit::AttributeData> m_falseValue;
    // Always m_trueValue or m_falseValue, so 12004 reads back as exactly 0 or 1.
    Kit::AttributeData* m_directBatchInsert;
    std::unique_ptr<Kit::AttributeData> m_resultBufferSize;
};

} // namespace Kestova
