#pragma once

// Advice to the system about large buffers (a file's text, a column's values): first
// touches of new memory are dear (a page fault a page), so such a buffer is asked for in huge
// pages where the system gives them and its pages are made present in one call rather than
// one fault per page as they are first written. A hint only; nothing happens for small
// buffers or where the system has no such calls.

#include <cstddef>

// Huge pages for the buffer and, with Populate, its pages made present.
void AdviseLargeBuffer(const void *Data, std::size_t Bytes, bool Populate = true);
// Makes a large buffer's pages present (the second half of AdviseLargeBuffer).
void PopulateLargeBuffer(const void *Data, std::size_t Bytes);
