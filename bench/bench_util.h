// Shared pieces of the benchmark programs.
//
// Including this header replaces malloc, calloc and realloc for the whole program, so it
// belongs in exactly one translation unit: the benchmark's own .cpp file.
#pragma once

#include <cstddef>

// ---- Heap allocation counter: every malloc/calloc/realloc in the process, GL driver included.

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

static long long allocationCount = 0;

extern "C" void* malloc(size_t size) {
    allocationCount++;
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t n, size_t size) {
    allocationCount++;
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t size) {
    allocationCount++;
    return __libc_realloc(p, size);
}
