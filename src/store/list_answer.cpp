/*
 * Reserves a listing answer's whole buffer at once, then passes its storage to advise_huge_pages.
 */
#include "store/list_answer.h"

#include "platform/memory_advice.h"

namespace quillpad::store {

std::string reserved_answer(size_t bytes) {
  std::string out;
  out.reserve(bytes);
  platform::advise_huge_pages(out.data(), out.capacity());
  return out;
}

}  // namespace quillpad::store
