#pragma once

// Counts the heap allocations that the calling thread makes while an
// AllocationScope is open (the test program's operator new reports them).
class AllocationScope {
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
    long Count() const;

private:
    long m_start;
};
