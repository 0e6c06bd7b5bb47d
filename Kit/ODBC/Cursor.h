#pragma once
// The cursor over a statement's current result set: fetches rowsets into the buffers the row
// descriptor binds, and serves SQLGetData, piece by piece for long values. The result belongs
// to the executor; the cursor only reads it.

#include <memory>
#include <vector>

#include "CellConverter.h"
#include "Descriptor.h"
#include "Diagnostics.h"
#include "IResult.h"
#include "SqlDataFactory.h"

namespace Kit {

class Cursor {
 public:
  Cursor();
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // Starts reading a result set, before its first row.
  void Open(IResult& result);
  // Ends reading: the result discards its remaining rows. Nothing happens without a result.
  void Close();
  bool IsOpen() const { return m_result != nullptr; }
  // Number of the current row (the first of the current rowset), 0 before the first row and
  // after the last.
  SQLULEN RowNumber() const { return m_onRow ? m_rowNumber : 0; }

  // The next rowset (SQLFetch, SQLFetchScroll with SQL_FETCH_NEXT) into the buffers bound in
  // `ard`, with the rows fetched and the row statuses where `ird` points. Conversion warnings
  // and errors are posted with their row and column.
  SQLRETURN Fetch(const Descriptor& ard, const Descriptor& ird, Diagnostics& diag, IWarningListener* listener);

  // SQLGetData of the current row. `column` counts from 1; cType may be SQL_ARD_TYPE (the
  // ARD record's type) or SQL_C_DEFAULT.
  SQLRETURN GetData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN capacity, SQLLEN* indicator,
                    const Descriptor& ard, Diagnostics& diag, IWarningListener* listener);

 private:
  // A bound buffer's description, worked out at the column's first value of a rowset rather
  // than for every cell (the ARD does not change while a rowset is written).
  struct BoundShape {
    bool known = false;
    CBufferType buffer;
    SQLLEN elementSize = 0;
  };
  struct Column {
    std::unique_ptr<SqlData> value;
    CellConverter bound;
    CellConverter getData;
    BoundShape shape;
    // SQLGetData's last buffer description made from a type's defaults (no ARD record binds
    // that type), kept so that the defaults are not worked out for every call.
    CBufferType getDataDefaults;
    // SQLGetData's last type code and the C type it resolved to (SQL_ARD_TYPE: none yet, as
    // that code is replaced before it is resolved).
    SQLSMALLINT getDataAsked = SQL_ARD_TYPE;
    SQLSMALLINT getDataResolved = SQL_C_DEFAULT;
  };

  // Writes row `row` of the rowset into the bound buffers; the row's status.
  SQLUSMALLINT WriteBoundRow(const Descriptor& ard, SQLULEN row, Diagnostics& diag, IWarningListener* listener);
  // The column's bound shape for this rowset; HY003 for a record type that is no C type.
  static const BoundShape& ShapeOf(Column& column, const Descriptor& ard, const DescRecord& record);
  // ResolveCType for SQLGetData, kept in the column: it depends on the code and the column's type.
  static SQLSMALLINT GetDataCType(Column& column, SQLSMALLINT cType);
  // BufferTypeOf for SQLGetData, with the defaults kept in the column.
  static CBufferType GetDataBufferType(Column& column, const Descriptor& ard, const DescRecord* record,
                                       SQLSMALLINT cType, SQLLEN capacity);
  // The column's (from 1) value of the current row, whole.
  void Retrieve(SQLUSMALLINT column, SqlData& value);
  // Where element `row` of a bound buffer lives (bind offset, then row or element size).
  static char* ElementAddress(const DescHeader& header, void* base, SQLULEN row, SQLLEN elementSize);
  // The buffer description for `cType`: the record's precision and scale when it binds that
  // type, else the type's defaults.
  static CBufferType BufferTypeOf(const Descriptor& ard, const DescRecord* record, SQLSMALLINT cType,
                                  SQLLEN capacity);

  std::unique_ptr<SqlConverterFactory> m_converters;
  std::unique_ptr<SqlDataFactory> m_values;
  IResult* m_result = nullptr;
  std::vector<Column> m_columns;
  // The description stamp of the column list m_columns was made for; 0: none to go by.
  std::uint64_t m_columnsStamp = 0;
  SQLULEN m_rowsRead = 0;
  SQLULEN m_rowNumber = 0;
  bool m_onRow = false;
  bool m_atEnd = false;
  // SQLGetData in pieces: the column being read (0: none; its value is retrieved once, when
  // reading it starts), the C type of its last piece, where the next piece starts, and whether
  // the value is all delivered.
  SQLUSMALLINT m_pieceColumn = 0;
  SQLSMALLINT m_pieceCType = SQL_C_DEFAULT;
  PieceState m_piece;
  bool m_pieceDone = false;
};

}  // namespace Kit
