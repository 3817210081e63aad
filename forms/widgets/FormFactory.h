// Where the window host gets its windows: it decides when a window lives and
// dies, and the factory what the window is.
#pragma once

#include "FormHost.h"

class QWidget;

namespace zelmora::forms {

class FormBase;

class FormFactory {
 public:
  virtual ~FormFactory() = default;
  // Builds window `w` as the layout describes it, without running Form_Load.
  // Dialogs are placed over `parent` when one is given.
  virtual FormBase* create(Window w, QWidget* parent) = 0;
};

}  // namespace zelmora::forms
