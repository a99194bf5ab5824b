/*
 * Default device services that record requests in public fields: a vibration count, the last
 * accepted address and a quit flag.
 */
#include "platform/engine/Services.h"

#include "platform/engine/Log.h"

namespace eng {

void DeviceServices::Vibrate() {
  ++vibrations;
  Log::Info("vibrate (no vibration motor on this device)");
}

bool DeviceServices::IsWebAddress(const std::string& url) {
  auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
  if (!(starts("http://") || starts("https://"))) return false;
  // Unsigned bytes keep UTF-8 above 0x7f acceptable, while spaces and control characters are
  // refused.
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) return false;
  return true;
}

bool DeviceServices::OpenUrl(const std::string& url) {
  if (!IsWebAddress(url)) {
    Log::Warn("refused to open a non-web address: " + url);
    return false;
  }
  lastUrl = url;
  Log::Info("open " + url);
  return true;
}

void DeviceServices::Quit() { quitRequested = true; }

}  // namespace eng
