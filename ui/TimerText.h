#pragma once
// A label that shows a second count and can count up, or down to zero, once per second.
#include <functional>

#include "platform/engine/Component.h"

namespace eng {
class UiText;
}

class TimerText : public eng::Cloneable<TimerText, eng::Behaviour> {
 public:
  bool countUp = true;
  bool runOnStart = false;
  int timeValue = 0;  // seconds shown
  bool showHour = false;
  bool showMinute = true;
  bool showSecond = true;
  std::function<void()> onCountDownComplete;
  bool isRunning = false;
  eng::UiText* textUI = nullptr;

  void OnStart() override;
  void OnDisable() override { isRunning = false; }

  void SetTime(int value);
  void AddTime(int value);
  void Run();
  void Stop();
  void UpdateText();
  static std::string Format(int seconds, bool showHour, bool showMinute, bool showSecond);

 private:
  eng::Routine CountRoutine();
};
