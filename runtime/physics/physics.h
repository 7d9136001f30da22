// physics.h: the one header the game includes for physics: colliders, rigid bodies, joints, wheels, the
// capsule character controller, terrain collision, the world with its queries and contacts (the
// decisions on query order, triggers and contact delivery are written at the top of physics_world.h).
#pragma once

#include "runtime/physics/character_controller.h"
#include "runtime/physics/character_joint.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics_types.h"
#include "runtime/physics/physics_world.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/terrain_collider.h"
#include "runtime/physics/wheel_collider.h"
