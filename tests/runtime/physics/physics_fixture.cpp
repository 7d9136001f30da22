// physics_fixture.cpp: registration of the test components of the physics tests.
#include "tests/runtime/physics/physics_fixture.h"

namespace morkel::test {

MORKEL_REGISTER_COMPONENT(ContactJournal);

}  // namespace morkel::test
