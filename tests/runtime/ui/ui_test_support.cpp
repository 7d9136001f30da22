// ui_test_support.cpp: registers the test probe component.
#include "ui_test_support.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(GuiProbe);

}  // namespace morkel
