#pragma once
// A list of handlers that can be added and removed while the game runs.
#include <functional>
#include <utility>
#include <vector>

namespace eng {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  int Add(Handler h) {
    int token = next_++;
    handlers_.emplace_back(token, std::move(h));
    return token;
  }
  void Remove(int token) {
    std::erase_if(handlers_, [token](auto& p) { return p.first == token; });
  }
  void Clear() { handlers_.clear(); }
  size_t Count() const { return handlers_.size(); }
  // Handlers added or removed by a handler take effect from the next invocation.
  void Invoke(Args... args) const {
    auto copy = handlers_;
    for (auto& [token, h] : copy) h(args...);
  }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int next_ = 1;
};

}  // namespace eng
