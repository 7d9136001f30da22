// core.h: the one header the game includes for the object model, time, scenes and templates.
#pragma once

#include "runtime/core/component.h"
#include "runtime/core/fields.h"
#include "runtime/core/game_object.h"
#include "runtime/core/layers.h"
#include "runtime/core/log.h"
#include "runtime/core/messages.h"
#include "runtime/core/random.h"
#include "runtime/core/registry.h"
#include "runtime/core/routine.h"
#include "runtime/core/runtime.h"
#include "runtime/core/scene.h"
#include "runtime/core/templates.h"
#include "runtime/core/time.h"
