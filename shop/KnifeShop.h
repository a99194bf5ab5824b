#pragma once
// The knife shop. The catalogue and its pages arrive with the shop itself; until then no
// scene holds one and the shop buttons report that.
#include "platform/engine/Component.h"

class KnifeShop : public eng::Cloneable<KnifeShop, eng::Behaviour> {
 public:
  static eng::Ref<KnifeShop> intance;
  void OnCreate() override {
    if (!intance) intance = this;
  }
  void showShop();
};
