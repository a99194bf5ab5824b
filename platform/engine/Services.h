#pragma once
// Device services the game asks for: vibration, opening a web address, quitting.
#include <string>

namespace eng {

class DeviceServices {
 public:
  virtual ~DeviceServices() = default;
  virtual void Vibrate();
  // Only http and https addresses are opened; anything else is refused and logged.
  virtual bool OpenUrl(const std::string& url);
  virtual void Quit();

  int vibrations = 0;  // counted for tests and the log
  bool quitRequested = false;
  std::string lastUrl;

 protected:
  static bool IsWebAddress(const std::string& url);
};

}  // namespace eng
