/*
 * Translates between the application's parameter bindings and the records of the APD and IPD, in
 * both directions. BindParameter stores the C side in the APD and the SQL side in the IPD;
 * ReadBindings rebuilds the bindings from those records, and ReadArrayShape gathers the array
 * settings from both headers. Where column size and decimal digits go depends on the SQL type, so
 * writer and reader must apply the same rule.
 */
#include "ParameterDescriptors.h"

#include "TypeCategory.h"

namespace Kit {
namespace {

bool IsNumeric(SQLSMALLINT sqlType) { return sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL; }

// Times, timestamps and intervals keep their fractional-second digits in the precision.
bool HasFractionDigits(SQLSMALLINT sqlType) {
  const TypeCategory category = CategoryOfSqlType(sqlType);
  return category == TypeCategory::Time || category == TypeCategory::Timestamp || IsIntervalCategory(category);
}

}  // namespace

void BindParameter(Descriptor& apd, Descriptor& ipd, SQLUSMALLINT number, const BoundParameter& binding) {
  DescRecord& app = apd.Record(static_cast<SQLSMALLINT>(number));
  apd.SetType(app, binding.cType);
  app.octetLength = binding.bufferLength;
  app.dataPtr = binding.data;
  app.octetLengthPtr = binding.octetLength;
  app.indicatorPtr = binding.indicator;
  DescRecord& imp = ipd.Record(static_cast<SQLSMALLINT>(number));
  ipd.SetType(imp, binding.sqlType);
  imp.parameterType = binding.ioType;
  // DECIMAL with column size 10 and 2 decimal digits gives precision 10 and scale 2, and this
  // function leaves length alone.
  if (IsNumeric(imp.conciseType)) {
    imp.precision = static_cast<SQLSMALLINT>(binding.columnSize);
    imp.scale = binding.decimalDigits;
    return;
  }
  imp.length = binding.columnSize;
  if (HasFractionDigits(imp.conciseType)) imp.precision = binding.decimalDigits;
}

std::vector<BoundParameter> ReadBindings(const Descriptor& apd, const Descriptor& ipd, std::uint16_t count) {
  std::vector<BoundParameter> bindings;
  for (SQLSMALLINT number = 1; number <= count; ++number) {
    const DescRecord* app = apd.FindRecord(number);
    const DescRecord* imp = ipd.FindRecord(number);
    // Stopping at the first gap keeps the entry at index i describing parameter i + 1, which
    // ParameterExecution relies on.
    if (app == nullptr || imp == nullptr) break;
    // A record with just an indicator still counts as bound, since a NULL value needs no data
    // buffer.
    if (app->dataPtr == nullptr && app->indicatorPtr == nullptr && app->octetLengthPtr == nullptr) break;
    BoundParameter binding;
    binding.cType = app->conciseType;
    binding.data = app->dataPtr;
    binding.bufferLength = app->octetLength;
    binding.octetLength = app->octetLengthPtr;
    binding.indicator = app->indicatorPtr;
    binding.sqlType = imp->conciseType;
    const bool numeric = IsNumeric(imp->conciseType);
    binding.columnSize = numeric ? static_cast<SQLULEN>(imp->precision) : imp->length;
    binding.decimalDigits = numeric ? imp->scale : HasFractionDigits(imp->conciseType) ? imp->precision : 0;
    binding.ioType = imp->parameterType;
    bindings.push_back(binding);
  }
  return bindings;
}

ParameterArrayShape ReadArrayShape(const Descriptor& apd, const Descriptor& ipd) {
  ParameterArrayShape shape;
  shape.size = apd.header.arraySize;
  shape.bindType = static_cast<SQLULEN>(apd.header.bindType);
  shape.bindOffset = apd.header.bindOffsetPtr;
  shape.operations = apd.header.arrayStatusPtr;
  shape.statuses = ipd.header.arrayStatusPtr;
  shape.processed = ipd.header.rowsProcessedPtr;
  return shape;
}

}  // namespace Kit
