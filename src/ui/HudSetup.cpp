#include "ui/HudSetup.h"

#include "ui/AdScreenDialog.h"
#include "ui/SDialogManager.h"

namespace HudSetup {

void Install() {
    SDialogManager::instance().RegisterClass<AdScreenDialog>();
    AdScreenDialog::Install();
}

void Uninstall() {
    AdScreenDialog::Uninstall();
}

}  // namespace HudSetup
