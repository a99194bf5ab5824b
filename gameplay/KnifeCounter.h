#pragma once
// One icon per knife of the stage; spent knives are dimmed.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class KnifeCounter : public eng::Cloneable<KnifeCounter, eng::Behaviour> {
 public:
  static eng::Ref<KnifeCounter> intance;
  eng::Node* knifeIcon = nullptr;  // template with an image control
  eng::Color activeColor;
  eng::Color deactiveColor;
  std::vector<eng::Node*> iconList;

  void OnCreate() override;
  void setUpCounter(int totalKnife);
  void setHitedKnife(int val);
};
