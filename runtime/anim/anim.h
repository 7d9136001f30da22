// anim.h: the one header the game includes for animation: the animator and its controller's data.
#pragma once

#include "runtime/anim/animation_poses.h"
#include "runtime/anim/animator.h"
#include "runtime/anim/animator_controller.h"
