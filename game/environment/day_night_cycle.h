// day_night_cycle.h: the time of day of a level. Timer runs from 0 (sunrise) to 1 (the next sunrise)
// in a loop, once every TimePerDay seconds; every frame it picks the sky tint and the fog colour, the
// ambient light and the sun's colour from three colour ramps, and may turn the sun with it (pitch Timer
// times 360 degrees: 0.25 noon, straight down; 0.5 sunset; the sun is below the horizon until 1).
//
// Two ways to advance. Continuous (FadeOnTime false): Timer grows by frame time / TimePerDay and goes
// back to 0 in the frame after it passes 1. Stepped (FadeOnTime true): a target moves on by one step of
// a day every TimePerDay / MaxFade seconds from where Timer stood at the start, and Timer closes a tenth
// of the gap to it each frame; the steps are counted whole, so the day begins again exactly at the step
// that takes the target to 1 (the MaxFade-th of a day from sunrise). With Freeze nothing
// advances, but the colours and the sun still follow Timer, so a time written from outside (a client
// shown the server's time) still moves the sky.
//
// Each part stands alone: a TimePerDay or MaxFade that is not positive stops only the advance, a
// missing ramp leaves its own colour as it was, a missing sun skips only the sun.
#pragma once

#include "runtime/core/core.h"
#include "runtime/render/color_ramp.h"

namespace morkel {

class Light;

class DayNightCycle : public Component {
  MORKEL_COMPONENT(DayNightCycle, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // timeTemp := now, the target := Timer (after a start time the runtime was given, if any).
  void Start() override;
  // Advances the time of day (unless frozen), then shows it.
  void Update() override;
  // The sun's turn and the colours of Timer, now (what a frame does after its advance).
  void ShowTime();

  Ref<Light> DirectionLight;  // the sun
  ColorRamp SkyColors;        // the sky tint and the fog colour along the day
  ColorRamp LightColor;       // the sun's light
  ColorRamp AmbientColor;     // the ambient light
  float TimePerDay = 2;       // seconds
  float Timer = 0;            // time of day, 0 .. 1
  double timeTemp = 0;        // stepped mode: when the last step was taken
  float fade = 0;             // stepped mode: the time of day Timer eases toward
  float MaxFade = 20;         // stepped mode: steps per day
  bool FadeOnTime = true;     // stepped (true) or continuous (false)
  bool Freeze = false;
  bool LightRotation = false;

 private:
  void Advance();
  void AdvanceStepped();
  int StepsPerDay() const;

  // Stepped mode: the target is where today's stepping began (Timer at the start, then 0) and whole
  // steps after it: fade = startFade_ + steps_ / MaxFade.
  Transient<float> startFade_;
  Transient<int> steps_;
};

// A time of day every cycle of one runtime starts at instead of its scene's Timer (a picture of the
// night, a test); without it the scene's value holds.
class StartTimeOfDay : public Facility {
 public:
  explicit StartTimeOfDay(Runtime&) {}
  float timer = 0;
};

}  // namespace morkel
