#include "gameplay/KnifeCounter.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

eng::Ref<KnifeCounter> KnifeCounter::intance;

void KnifeCounter::OnCreate() {
  if (!intance) {
    intance = this;
    iconList.clear();
  } else if (intance.get() != this) {
    engine().Destroy(node());
  }
}

void KnifeCounter::setUpCounter(int totalKnife) {
  for (eng::Node* icon : iconList) engine().DestroyImmediate(icon);
  iconList.clear();
  for (int i = 0; i < totalKnife; ++i) {
    eng::Node* icon = engine().Instantiate(knifeIcon, node());
    if (auto* img = icon->GetInChildren<eng::UiImage>(true)) img->color = activeColor;
    iconList.push_back(icon);
  }
}

void KnifeCounter::setHitedKnife(int val) {
  for (int i = 0; i < static_cast<int>(iconList.size()); ++i)
    if (auto* img = iconList[i]->GetInChildren<eng::UiImage>(true))
      img->color = i < val ? deactiveColor : activeColor;
}
