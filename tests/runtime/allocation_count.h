// Counts the heap allocations this program makes through operator new while
// a counter is alive (the program replaces the global operator new).
#pragma once

#include <cstddef>

namespace testing_runtime {

class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    size_t count() const;
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
};

}  // namespace testing_runtime
