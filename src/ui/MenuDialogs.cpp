#include "ui/MenuDialogs.h"

#include "ui/EvaluateDialog.h"
#include "ui/GameInstructionsDialog.h"
#include "ui/GuideDialog.h"
#include "ui/SDialogManager.h"
#include "ui/SettingDialog.h"
#include "ui/TestModeDialog.h"

void RegisterMenuDialogs() {
    SDialogManager& m = SDialogManager::instance();
    m.RegisterClass<GuideDialog>();
    m.RegisterClass<EvaluateDialog>();
    m.RegisterClass<SettingDialog>();
    m.RegisterClass<GameInstructionsDialog>();
    m.RegisterClass<TestModeDialog>();
}
