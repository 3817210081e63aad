/*
 * Turns integers into UTF-16 decimal text, widening the ASCII digits, and rounds the click limit
 * down.
 */
#include "Numbers.h"

#include <cmath>

namespace zelmora {

std::u16string Decimal(long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

float ClickLimit(std::int16_t minCount, float clearFactor) {
  return std::floor(static_cast<float>(minCount) * clearFactor);
}

}  // namespace zelmora
