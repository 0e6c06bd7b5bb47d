#pragma once
// Walks the parameter sets of one execution for the driver: each row of the parameter array in
// turn, its bound values converted as the iterator reaches it. Ignored rows are passed over;
// a row whose values do not convert is passed over with its error recorded for that row, so
// the driver sees only sets it can send.

#include <vector>

#include "Diagnostics.h"
#include "IParameterSetIter.h"
#include "ParameterSource.h"
#include "ParameterStatusSet.h"

namespace Kit {

class ParameterSetIter : public IParameterSetIter, private IParameterSet {
 public:
  // sources must outlive the iterator.
  ParameterSetIter(const std::vector<ParameterSource*>& sources, const ParameterArrayShape& shape,
                   ParameterStatusSet& statuses, Diagnostics& diag);

  // Moves to the first set that converts before the driver is called, so that an execution
  // none of whose sets converts never reaches it; false then. The next Next stays on it.
  bool Prime();
  // Back to the first set, for the next execution over the same array.
  void Restart();
  // From here on the iterator walks again the sets that an earlier walk delivered, without
  // recording them a second time (data at execution settles the sets before the data comes).
  void Replay();

  bool Next() override;
  IParameterSet* GetParameterSet() override { return this; }
  std::uint64_t GetParameterSetIndex() override { return m_setNumber; }
  std::uint64_t GetParameterSetCount() override { return m_count; }
  // The sets the driver has taken so far: a set primed for it is not taken until it asks.
  std::uint64_t Taken() const { return m_primed ? m_setNumber - 1 : m_setNumber; }

 private:
  void GetParamSources(std::vector<IParameterSource*>& sources) override;
  bool Advance();
  // Converts the row's values; false (with the error recorded) when one does not convert.
  bool Load(SQLULEN row);

  const std::vector<ParameterSource*>& m_sources;
  ParameterArrayShape m_shape;
  ParameterStatusSet& m_statuses;
  Diagnostics& m_diag;
  std::uint64_t m_count = 0;
  SQLULEN m_nextRow = 0;
  std::uint64_t m_setNumber = 0;
  bool m_primed = false;
  bool m_replaying = false;
};

}  // namespace Kit
