#pragma once

// The redeem and collection screens' part of the start-up.
namespace RedeemScreens {

// Once at start-up: registers the dialog classes with the dialog manager (the HUD opens
// "RedeemDialog" and "CollectInfoDialog" by name), makes the redeem presenter's
// ShowRedeemPage open the redeem screen, and adds the screens' automation state and commands.
void Register();
// Binds the list items' classes to their package items (called by SGameUIManager::CheckInit).
void BindItemClasses();

}  // namespace RedeemScreens
