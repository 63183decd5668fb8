/*
 * A linear search of a vector of 64-bit integers for one value.
 */
#include "ArrayUtils.h"

#include <algorithm>

namespace ArrayUtils {

bool Contains(const std::vector<int64_t>& values, int64_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace ArrayUtils
