/*
 * Maps statement attributes onto the descriptors that hold them. For most, kHeaderAttributes names
 * a descriptor kind and a header member; SetDescriptorAttribute and GetDescriptorAttribute look up
 * the same entry and visit the member pointer, so a value is read back from where it was written.
 * Attributes that are descriptor handles take a separate path before the table is searched. The
 * row number and automatic IPD have no header field and are answered case by case.
 */
#include "DescriptorAttributes.h"

#include <algorithm>
#include <iterator>
#include <variant>

#include "OdbcError.h"
#include "ValueOut.h"

namespace Kit {
namespace {

using HeaderMember = std::variant<SQLULEN DescHeader::*, SQLINTEGER DescHeader::*, SQLUSMALLINT* DescHeader::*,
                                  SQLLEN* DescHeader::*, SQLULEN* DescHeader::*>;

// `member` also carries the field's type: its variant index tells array sizes (index 0, SQLULEN)
// from the other fields, so the order of the alternatives in HeaderMember matters to
// SetDescriptorAttribute.
struct HeaderAttribute {
  SQLINTEGER attribute;
  DescKind kind;
  HeaderMember member;
};

// SQL_ATTR_ROW_ARRAY_SIZE and SQL_ROWSET_SIZE share one field, so setting either changes both.
// arrayStatusPtr has two roles: the operation array in an application descriptor, the status array
// in an implementation one.
const HeaderAttribute kHeaderAttributes[] = {
    {SQL_ATTR_ROW_ARRAY_SIZE, DescKind::AppRow, &DescHeader::arraySize},
    {SQL_ROWSET_SIZE, DescKind::AppRow, &DescHeader::arraySize},
    {SQL_ATTR_ROW_BIND_TYPE, DescKind::AppRow, &DescHeader::bindType},
    {SQL_ATTR_ROW_BIND_OFFSET_PTR, DescKind::AppRow, &DescHeader::bindOffsetPtr},
    {SQL_ATTR_ROW_OPERATION_PTR, DescKind::AppRow, &DescHeader::arrayStatusPtr},
    {SQL_ATTR_ROW_STATUS_PTR, DescKind::ImpRow, &DescHeader::arrayStatusPtr},
    {SQL_ATTR_ROWS_FETCHED_PTR, DescKind::ImpRow, &DescHeader::rowsProcessedPtr},
    {SQL_ATTR_PARAMSET_SIZE, DescKind::AppParam, &DescHeader::arraySize},
    {SQL_ATTR_PARAM_BIND_TYPE, DescKind::AppParam, &DescHeader::bindType},
    {SQL_ATTR_PARAM_BIND_OFFSET_PTR, DescKind::AppParam, &DescHeader::bindOffsetPtr},
    {SQL_ATTR_PARAM_OPERATION_PTR, DescKind::AppParam, &DescHeader::arrayStatusPtr},
    {SQL_ATTR_PARAM_STATUS_PTR, DescKind::ImpParam, &DescHeader::arrayStatusPtr},
    {SQL_ATTR_PARAMS_PROCESSED_PTR, DescKind::ImpParam, &DescHeader::rowsProcessedPtr},
};

const HeaderAttribute* FindHeaderAttribute(SQLINTEGER attribute) {
  const auto it = std::find_if(std::begin(kHeaderAttributes), std::end(kHeaderAttributes),
                               [&](const HeaderAttribute& a) { return a.attribute == attribute; });
  return it == std::end(kHeaderAttributes) ? nullptr : it;
}

// The implementation descriptors are included so that an attempt to set them gets its own error
// from SetDescriptorHandle, while reading them works.
bool IsDescriptorHandleAttribute(SQLINTEGER attribute) {
  return attribute == SQL_ATTR_APP_ROW_DESC || attribute == SQL_ATTR_APP_PARAM_DESC ||
         attribute == SQL_ATTR_IMP_ROW_DESC || attribute == SQL_ATTR_IMP_PARAM_DESC;
}

Descriptor& DescriptorOf(StmtHandle& stmt, DescKind kind) {
  switch (kind) {
    case DescKind::AppRow:
      return stmt.Ard();
    case DescKind::AppParam:
      return stmt.Apd();
    case DescKind::ImpRow:
      return stmt.Ird();
    default:
      return stmt.Ipd();
  }
}

[[noreturn]] void NotImplemented() {
  ThrowOdbcError(DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, "Optional feature not implemented");
}

[[noreturn]] void InvalidUseOfImplicit() {
  ThrowOdbcError(DIAG_INVALID_USE_OF_AUTO_DESC, "Invalid use of an automatically allocated descriptor handle");
}

// An application descriptor is the statement's own implicit one (or null, which means it too),
// or an explicit descriptor of the statement's connection.
void SetDescriptorHandle(StmtHandle& stmt, SQLINTEGER attribute, SQLPOINTER value) {
  if (attribute == SQL_ATTR_IMP_ROW_DESC || attribute == SQL_ATTR_IMP_PARAM_DESC) InvalidUseOfImplicit();
  // This must come before the IsExplicit test, which would refuse the statement's own implicit
  // descriptor.
  if (value == SQL_NULL_HDESC || value == &stmt.ImplicitDescriptor(attribute))
    return stmt.UseAppDescriptor(attribute, nullptr);
  // The value is whatever pointer the application passed, so it is looked up in the registry
  // before being used as a DescHandle.
  auto* desc = static_cast<DescHandle*>(HandleRegistry::Find(value, SQL_HANDLE_DESC));
  if (desc == nullptr) ThrowOdbcError(DIAG_INVALID_ATTR_VALUE, "Invalid attribute value");
  // What is refused here is an implicit descriptor other than the statement's own for this
  // attribute, such as that of another statement.
  if (!desc->IsExplicit()) InvalidUseOfImplicit();
  if (&desc->Conn() != &stmt.Conn()) ThrowOdbcError(DIAG_INVALID_ATTR_VALUE, "Invalid attribute value");
  stmt.UseAppDescriptor(attribute, desc);
}

}  // namespace

// True also for attributes that the setter or getter then refuses, such as
// SQL_ATTR_FETCH_BOOKMARK_PTR, which has no table entry and ends in NotImplemented.
bool IsDescriptorAttribute(SQLINTEGER attribute) {
  return FindHeaderAttribute(attribute) != nullptr || IsDescriptorHandleAttribute(attribute) ||
         attribute == SQL_ATTR_ROW_NUMBER || attribute == SQL_ATTR_ENABLE_AUTO_IPD ||
         attribute == SQL_ATTR_FETCH_BOOKMARK_PTR;
}

// Numbers travel in the pointer argument itself: for SQL_ATTR_PARAMSET_SIZE, a pointer value of
// 100 stores 100 in the application parameter descriptor's arraySize.
void SetDescriptorAttribute(StmtHandle& stmt, SQLINTEGER attribute, SQLPOINTER value) {
  if (IsDescriptorHandleAttribute(attribute)) return SetDescriptorHandle(stmt, attribute, value);
  const HeaderAttribute* entry = FindHeaderAttribute(attribute);
  if (attribute == SQL_ATTR_ROW_NUMBER) ThrowOdbcError(DIAG_INVALID_ATTR_OPT_ID, "Invalid attribute/option identifier");
  // Turning automatic IPD off asks for what GetDescriptorAttribute already reports, so it succeeds
  // without storing anything; any other value falls through to NotImplemented.
  if (attribute == SQL_ATTR_ENABLE_AUTO_IPD && value == reinterpret_cast<SQLPOINTER>(SQL_FALSE)) return;
  if (entry == nullptr) NotImplemented();  // automatic IPD and bookmarks
  const auto number = reinterpret_cast<uintptr_t>(value);
  // Only the array sizes are SQLULEN members, and they must be at least 1. A bind type of 0 has to
  // pass, as it is SQL_BIND_BY_COLUMN, and a null pointer is stored like any other.
  if (entry->member.index() == 0 && number < 1) ThrowOdbcError(DIAG_INVALID_ATTR_VALUE, "Invalid attribute value");
  DescHeader& header = DescriptorOf(stmt, entry->kind).header;
  std::visit(
      [&](auto pointer) {
        using T = std::remove_reference_t<decltype(header.*pointer)>;
        // The lambda is compiled once for each member type, so the choice must be made at compile
        // time: neither cast would compile for the other kind of field.
        if constexpr (std::is_pointer_v<T>) {
          header.*pointer = static_cast<T>(value);
        } else {
          header.*pointer = static_cast<T>(number);
        }
      },
      entry->member);
}

void GetDescriptorAttribute(StmtHandle& stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length) {
  if (IsDescriptorHandleAttribute(attribute)) {
    // The handle given out is the address of the descriptor now in use, whether implicit or
    // explicit.
    StoreValue<SQLHDESC>(value, &stmt.DescriptorInUse(attribute));
    StoreValue<SQLINTEGER>(length, sizeof(SQLHDESC));
    return;
  }
  if (attribute == SQL_ATTR_ROW_NUMBER) {
    // Asked of the cursor on each call, as the position is not kept in a descriptor header.
    StoreValue<SQLULEN>(value, stmt.Cursor().RowNumber());
    StoreValue<SQLINTEGER>(length, sizeof(SQLULEN));
    return;
  }
  if (attribute == SQL_ATTR_ENABLE_AUTO_IPD) {
    StoreValue<SQLUINTEGER>(value, SQL_FALSE);
    StoreValue<SQLINTEGER>(length, sizeof(SQLUINTEGER));
    return;
  }
  const HeaderAttribute* entry = FindHeaderAttribute(attribute);
  if (entry == nullptr) NotImplemented();
  const DescHeader& header = DescriptorOf(stmt, entry->kind).header;
  std::visit(
      [&](auto pointer) {
        using T = std::remove_const_t<std::remove_reference_t<decltype(header.*pointer)>>;
        // numbers go out as SQLULEN, the size the standard gives these attributes
        if constexpr (std::is_pointer_v<T>) {
          // The stored address itself goes out, not what it points to.
          StoreValue<SQLPOINTER>(value, header.*pointer);
        } else {
          StoreValue<SQLULEN>(value, header.*pointer);
        }
        // One length serves both branches, as SQLULEN is as wide as a pointer.
        StoreValue<SQLINTEGER>(length, sizeof(SQLULEN));
      },
      entry->member);
}

}  // namespace Kit
