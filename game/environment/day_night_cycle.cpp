// day_night_cycle.cpp: advancing the time of day and showing it in the sky, the fog, the light and the sun.
#include "game/environment/day_night_cycle.h"

#include "runtime/render/light.h"
#include "runtime/render/render_settings.h"

#include <cmath>

namespace morkel {

// Moves Timer on each frame by one of two methods, then samples the colour ramps at Timer and
// writes the results to the runtime's RenderSettings and the sun. Start has to run before stepped
// advance, because it sets the origin that the target is counted from. ShowTime reads Timer but
// never changes it, so it can also be called alone after Timer is written from outside.
MORKEL_REGISTER_COMPONENT(DayNightCycle);

void DayNightCycle::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("DirectionLight", DirectionLight);
  v.Field("SkyColors", SkyColors);
  v.Field("LightColor", LightColor);
  v.Field("AmbientColor", AmbientColor);
  v.Field("TimePerDay", TimePerDay);
  v.Field("Timer", Timer);
  v.Field("timeTemp", timeTemp);
  v.Field("fade", fade);
  v.Field("MaxFade", MaxFade);
  v.Field("FadeOnTime", FadeOnTime);
  v.Field("Freeze", Freeze);
  v.Field("LightRotation", LightRotation);
}

int DayNightCycle::StepsPerDay() const {
  // The negated test also turns down NaN, which `MaxFade < 1` would let through. 0 means no
  // stepping; otherwise the count is rounded, so 20.4 gives 20 steps.
  if (!(MaxFade >= 1) || !std::isfinite(MaxFade)) return 0;
  return static_cast<int>(std::lround(MaxFade));
}

void DayNightCycle::Start() {
  if (Runtime* runtime = GetGameObject().GetRuntime())
    if (StartTimeOfDay* start = runtime->FindService<StartTimeOfDay>()) Timer = start->timer;
  timeTemp = Time::Now();
  fade = Timer;
  *startFade_ = Timer;
  *steps_ = 0;
}

void DayNightCycle::Update() {
  if (!Freeze) Advance();
  ShowTime();
}

void DayNightCycle::Advance() {
  if (FadeOnTime) {
    AdvanceStepped();
    return;
  }
  // The wrap takes a frame of its own and carries nothing over: 1.01 becomes 0, and the next frame
  // adds time again.
  if (Timer > 1) {
    Timer = 0;
    return;
  }
  if (TimePerDay > 0) Timer += static_cast<float>(Time::DeltaTime()) / TimePerDay;
}

void DayNightCycle::AdvanceStepped() {
  int perDay = StepsPerDay();
  if (perDay == 0 || !(TimePerDay > 0)) return;
  double now = Time::Now();
  if (now >= timeTemp + static_cast<double>(TimePerDay) / perDay) {
    // Set to now, not to the moment the step was due, so a long frame yields one step and no
    // catching up.
    timeTemp = now;
    ++*steps_;
    fade = *startFade_ + static_cast<float>(*steps_) / static_cast<float>(perDay);
  }
  // The day ends at the step that takes the target to 1 (counted whole, so no rounding decides it).
  int stepsToDayEnd = static_cast<int>(std::ceil((1 - *startFade_) * static_cast<float>(perDay) - 1e-3f));
  // Starting at 0.25 with 20 steps a day, 0.75 * 20 gives 15, so the fifteenth step ends the day.
  // The small 1e-3 keeps a product just above 15 from becoming 16.
  if (*steps_ >= stepsToDayEnd) {
    Timer = 0;
    fade = 0;
    *startFade_ = 0;
    *steps_ = 0;
    return;
  }
  // From 0 toward 0.05, Timer goes to 0.005, then 0.0095: it nears the target without jumping to
  // it.
  Timer += (fade - Timer) / 10;
}

void DayNightCycle::ShowTime() {
  Light* sun = DirectionLight.Get();
  if (LightRotation && sun) sun->GetTransform().SetEulerAngles(Vec3(Timer * 360, 0, 0));
  Runtime* runtime = GetGameObject().GetRuntime();
  if (!runtime) return;
  RenderSettings& settings = runtime->Service<RenderSettings>();
  if (SkyColors.Present()) {
    Color sky = SkyColors.Sample(Timer);
    settings.skyTint = sky;
    settings.fogColor = sky;
  }
  if (AmbientColor.Present()) settings.ambientLight = AmbientColor.Sample(Timer);
  if (LightColor.Present() && sun) sun->SetColor(LightColor.Sample(Timer));
}

}  // namespace morkel
