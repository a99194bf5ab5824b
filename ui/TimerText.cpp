/*
 * Counts a label's seconds up or down in a routine that ticks while isRunning holds. Run starts it
 * unless a count is already going, and Stop or disabling clears the flag. A value changed by
 * SetTime, AddTime or a tick reaches the label through UpdateText.
 */
#include "ui/TimerText.h"

#include <cstdio>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

void TimerText::OnStart() {
  textUI = node()->Get<eng::UiText>();
  UpdateText();
  if (runOnStart) Run();
}

void TimerText::SetTime(int value) {
  timeValue = value < 0 ? 0 : value;
  UpdateText();
}

void TimerText::AddTime(int value) {
  timeValue += value;
  UpdateText();
}

void TimerText::Run() {
  if (isRunning) return;
  if (timeValue > 0) {
    isRunning = true;
    StartRoutine(CountRoutine());
  } else if (onCountDownComplete) {
    onCountDownComplete();
  }
}

void TimerText::Stop() {
  isRunning = false;
  // End the waiting count as well: a Run within the same second would otherwise leave two
  // counts ticking.
  if (node()) StopAllRoutines();
}

eng::Routine TimerText::CountRoutine() {
  while (isRunning) {
    UpdateText();
    co_await eng::WaitSeconds(1.0);
    if (!isRunning) break;
    if (countUp) {
      timeValue += 1;
    } else if (timeValue == 0) {
      // Zero stays up for a full second before this fires: from 3, the value reaches 0 after three
      // waits and completion comes after the fourth.
      if (onCountDownComplete) onCountDownComplete();
      isRunning = false;
    } else {
      timeValue -= 1;
    }
  }
}

std::string TimerText::Format(int seconds, bool showHour, bool showMinute, bool showSecond) {
  // Hours wrap at a day, so 90000 gives 01:00:00 with all parts shown.
  int h = (seconds / 3600) % 24, m = (seconds / 60) % 60, s = seconds % 60;
  char buf[32];
  if (showHour && showMinute && showSecond)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
  else if (showHour && showMinute)
    std::snprintf(buf, sizeof buf, "%02d:%02d", h, m);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d", m, s);
  return buf;
}

void TimerText::UpdateText() {
  if (textUI) textUI->SetText(Format(timeValue, showHour, showMinute, showSecond));
}
