// Reading a file mapped into memory without the program ending when the file shrinks under
// it. A file cut short by another program while it is mapped leaves pages past its new end
// that the system answers with a bus error (SIGBUS) when they are touched. A mapping
// registered here is watched by a process-wide handler: a bus error inside it puts zero
// pages over the rest of the mapping, marks the mapping broken and lets the reading go on
// over the zeros; the reader asks Broken() when it is done and says the file changed. A bus
// error anywhere else goes to the handler that was there before (the sanitizer's, or the
// default action that ends the program).
#pragma once

#include <cstddef>

class TMappingGuard {
public:
    // Watches [Begin, Begin + Size) until destroyed. The handler is installed with the first
    // guard. Without a free place among the watched mappings (a great many at once), the
    // mapping is not watched: Watched() says so, and the caller reads the file another way.
    TMappingGuard(const void *Begin, std::size_t Size);
    ~TMappingGuard();
    TMappingGuard(const TMappingGuard &) = delete;
    TMappingGuard &operator=(const TMappingGuard &) = delete;

    bool Watched() const { return FSlot >= 0; }
    // Whether a page of the mapping was lost (the file shrank under it) since the guard was
    // made: what was read from it after that point is zeros, not the file.
    bool Broken() const;

private:
    int FSlot = -1;
};
