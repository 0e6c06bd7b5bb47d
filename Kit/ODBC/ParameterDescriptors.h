#pragma once
// Parameters in the statement's APD and IPD: SQLBindParameter writes their records as the
// standard lays it out, an execution reads them back once.

#include <vector>

#include "Descriptor.h"
#include "ParameterBinding.h"

namespace Kit {

// Record `number` of both descriptors describes `binding`.
void BindParameter(Descriptor& apd, Descriptor& ipd, SQLUSMALLINT number, const BoundParameter& binding);

// The bound parameters from the first record on, up to `count` or the first record that binds
// nothing.
std::vector<BoundParameter> ReadBindings(const Descriptor& apd, const Descriptor& ipd, std::uint16_t count);

ParameterArrayShape ReadArrayShape(const Descriptor& apd, const Descriptor& ipd);

}  // namespace Kit
