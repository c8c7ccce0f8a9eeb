// Hints to the kernel about large memory areas.
#pragma once

#include <cstddef>

namespace quillpad::platform {

// Asks for transparent huge pages over the 2 MiB-aligned interior of a large
// buffer that is about to be written through (a list answer of tens of
// megabytes): one fault per 2 MiB instead of one per 4 KiB. Does nothing for
// areas too small to hold an aligned huge page, or where the kernel refuses.
void advise_huge_pages(void* data, std::size_t size) noexcept;

}  // namespace quillpad::platform
