/*
 * Opens the knife shop by activating its node and logging it.
 */
#include "shop/KnifeShop.h"

#include "platform/engine/Log.h"
#include "platform/engine/Node.h"

eng::Ref<KnifeShop> KnifeShop::intance;

void KnifeShop::showShop() {
  node()->SetActive(true);
  eng::Log::Info("knife shop opened");
}
