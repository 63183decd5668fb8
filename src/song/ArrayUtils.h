/*
 * Declares a test for whether a 64-bit integer vector holds a value.
 */
#pragma once
#include <cstdint>
#include <vector>

namespace ArrayUtils {

bool Contains(const std::vector<int64_t>& values, int64_t value);

}  // namespace ArrayUtils
