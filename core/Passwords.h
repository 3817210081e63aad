// The password table's fixed entries and how typed passwords are compared.
#pragma once

#include <cstddef>
#include <string_view>

#include "StageFile.h"

namespace zelmora {

// Passwords[0], shown as the password of stage 1; typing it leads there.
inline constexpr std::u16string_view kNoPassword = u"なし";
// The entry of Passwords that opens the stage select: the one shown after the
// last stage.
inline constexpr std::size_t kSelectPassword = kStageCount;

// Removes leading and trailing spaces (and nothing else): typed passwords and
// the table's entries are compared trimmed.
std::u16string_view TrimSpaces(std::u16string_view text);

}  // namespace zelmora
