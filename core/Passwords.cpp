/*
 * Narrows a view to the text between its outer spaces without copying; spaces alone give an empty
 * view.
 */
#include "Passwords.h"

namespace zelmora {

std::u16string_view TrimSpaces(std::u16string_view text) {
  const auto first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  const auto last = text.find_last_not_of(u' ');
  return text.substr(first, last - first + 1);
}

}  // namespace zelmora
