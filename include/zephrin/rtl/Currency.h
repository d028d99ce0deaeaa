// The framework's currency type.
#pragma once

#include <cstdint>

namespace zephrin {

/// Fixed-point currency: a signed 64-bit count of 1/10000 units (the same
/// type as the one the packed decimal routines use).
using Currency = std::int64_t;

}  // namespace zephrin
