// The count kept by the byte scans over a record file's text (its lines that start with '#',
// its lone CRs), 16 bytes a step. Used only inside this folder.
#pragma once

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>

// Counts of bytes found, kept in the 16 byte lanes of a register: each step adds a compare's
// result (a lane all ones where the byte was found) as minus one. A lane holds at most 255,
// so the lanes are summed into the count every 63 steps of at most four compares. Without
// the processor's own bit count (not in the base instruction set) a count of mask bits was
// a library call per step.
struct TLaneCount {
    __m128i Lanes = _mm_setzero_si128();
    int Steps = 0;
    void Add(__m128i Found) { Lanes = _mm_sub_epi8(Lanes, Found); }
    std::size_t Total() const
    {
        const __m128i Sums = _mm_sad_epu8(Lanes, _mm_setzero_si128());
        return static_cast<std::size_t>(_mm_cvtsi128_si64(Sums)) +
               static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(Sums, Sums)));
    }
    // After a step's compares: the lanes summed into Count before they can overflow.
    void Step(std::size_t &Count)
    {
        if (++Steps == 63) {
            Count += Total();
            Lanes = _mm_setzero_si128();
            Steps = 0;
        }
    }
};
#endif
