#pragma once
#include <cstdint>
#include <map>
#include <vector>

namespace DictionaryUtils {

// Every key of the dictionary, in the dictionary's own (ascending) order.
template <class V>
std::vector<int64_t> IntegerKeys(const std::map<int64_t, V>& dictionary)
{
    std::vector<int64_t> keys;
    keys.reserve(dictionary.size());
    for (const auto& entry : dictionary)
        keys.push_back(entry.first);
    return keys;
}

}  // namespace DictionaryUtils
