#pragma once
// The heap memory an action takes, counted by global allocation functions of
// this file's own, so that a test can show that reading a file takes memory
// in proportion to it, and a benchmark what the song model holds. Counting
// costs one relaxed load per allocation while nothing is measured.
#include <cstddef>
#include <functional>

namespace PeakHeap {

struct Use {
    size_t peak = 0;     // the most bytes held at one time beyond those held at the start
    long long held = 0;  // bytes still held at the end that the action allocated
    size_t allocated = 0;  // every byte the action allocated, freed or not: the work of copying and growing
};
Use Measure(const std::function<void()>& action);

// The peak alone.
inline size_t During(const std::function<void()>& action)
{
    return Measure(action).peak;
}

}  // namespace PeakHeap
