#pragma once
// The most heap memory that an action holds at one time, counted by the core
// tests' own global allocation functions, so that a test can show that
// reading a file takes memory in proportion to it.
#include <cstddef>
#include <functional>

namespace PeakHeap {

// The highest number of heap bytes held during the action beyond those held
// when it started.
size_t During(const std::function<void()>& action);

}  // namespace PeakHeap
